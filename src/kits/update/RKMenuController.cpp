/*
 * Turns clicks on the update and Help menu items into calls on the updater or opened addresses,
 * and mirrors the updater's state back into those items. The switches hold no state here: each
 * toggle reads the updater's current value and writes its opposite, and the check marks are read
 * afresh through `switchFor`. The menu builders fill in the addresses and the status item, and
 * every address goes out through `openIfAddress`.
 */
#include "kits/update/RKMenuController.h"

#include "kits/update/RKUpdateCheck.h"
#include "kits/update/RKUpdateFeed.h"
#include "kits/update/RKUpdateHooks.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdateState.h"

#include <QDesktopServices>
#include <QMenu>

namespace tessel {

RKMenuController &RKMenuController::shared()
{
    // Allocated once and not deleted, so menu connections and the status hook can count on it
    // until the process ends.
    static auto *controller = new RKMenuController;
    return *controller;
}

RKMenuController::RKMenuController()
{
    listenToStatus();
}

// Each call adds one more link to the chain, so calling it twice without resetting the hook would
// set the status text twice per sentence.
void RKMenuController::listenToStatus()
{
    // Chains onto the status hook: the hook found there still hears every sentence first.
    RKUpdate::setOnStatus(RKUpdate::chainedOnMain(RKUpdate::onStatus(), this, [this](const QString &text) {
        // The item belongs to its menu and may be gone by now; the QPointer then reads null and
        // the sentence is skipped.
        if (statusMenuItem) statusMenuItem->setText(QStringLiteral("Updates: on \u00B7 ") + text);
    }));
}

std::function<bool(const QUrl &)> &RKMenuController::openUrl()
{
    // Returned by reference, so assigning to the result replaces the opener for every later
    // address.
    static std::function<bool(const QUrl &)> open = [](const QUrl &url) {
        return QDesktopServices::openUrl(url);
    };
    return open;
}

void RKMenuController::checkNow()
{
    RKUpdate::checkNow(true);
}

void RKMenuController::updToggleMasterAction()
{
    // Flips the updater's stored value and not the item's check mark, which Qt has already flipped
    // by the time the click arrives.
    RKUpdate::setFullyAutomatic(!RKUpdate::fullyAutomatic());
}

void RKMenuController::updToggleCheckAction()
{
    RKUpdate::setAutoCheck(!RKUpdate::autoCheck());
}

void RKMenuController::updToggleDownloadAction()
{
    RKUpdate::setAutoDownload(!RKUpdate::autoDownload());
}

void RKMenuController::updToggleInstallAction()
{
    RKUpdate::setAutoInstall(!RKUpdate::autoInstall());
}

void RKMenuController::updToggleSilentAction()
{
    RKUpdate::setSilentWhenActive(!RKUpdate::silentWhenActive());
}

bool RKMenuController::runToggle(const QString &name)
{
    if (name == QLatin1String(updToggleMaster))
        updToggleMasterAction();
    else if (name == QLatin1String(updToggleCheck))
        updToggleCheckAction();
    else if (name == QLatin1String(updToggleDownload))
        updToggleDownloadAction();
    else if (name == QLatin1String(updToggleInstall))
        updToggleInstallAction();
    else if (name == QLatin1String(updToggleSilent))
        updToggleSilentAction();
    else
        return false;
    return true;
}

std::optional<bool> RKMenuController::switchFor(const QString &name)
{
    // The names must match those `runToggle` knows, or an item would show one switch and change
    // another.
    if (name == QLatin1String(updToggleMaster)) return RKUpdate::fullyAutomatic();
    if (name == QLatin1String(updToggleCheck)) return RKUpdate::autoCheck();
    if (name == QLatin1String(updToggleDownload)) return RKUpdate::autoDownload();
    if (name == QLatin1String(updToggleInstall)) return RKUpdate::autoInstall();
    if (name == QLatin1String(updToggleSilent)) return RKUpdate::silentWhenActive();
    return std::nullopt;
}

void RKMenuController::openIfAddress(const std::optional<QString> &address)
{
    if (!address) return;
    const QUrl url(*address, QUrl::StrictMode);
    // A text such as "example.com" parses as a valid relative path but has no scheme, so it is
    // dropped here and not handed to the system.
    if (!url.isValid() || url.scheme().isEmpty()) return;
    openUrl()(url);
}

void RKMenuController::openHelp()
{
    // No help book exists on this system: the website stands in for it.
    openIfAddress(websiteURL);
}

void RKMenuController::openReleaseNotes()
{
    openIfAddress(releaseNotesURL);
}

void RKMenuController::openWebsite()
{
    openIfAddress(websiteURL);
}

void RKMenuController::contactSupport()
{
    if (!supportEmail) return;
    // With the name "Notes" and version 1.2 the subject "Notes support (1.2)" goes out as
    // "Notes%20support%20(1.2)".
    const QString subject =
        appName + QStringLiteral(" support (") + RKUpdate::currentVersionString() + QStringLiteral(")");
    // The query's allowed characters stay as they are; everything else, spaces included, is encoded.
    const QByteArray encoded = QUrl::toPercentEncoding(subject, "!$&'()*+,;=:@/?");
    openIfAddress(QStringLiteral("mailto:") + *supportEmail + QStringLiteral("?subject=") +
                  QString::fromLatin1(encoded));
}

void RKMenuController::menuNeedsUpdate(QMenu *menu) const
{
    if (!menu || menu->title() != QLatin1String("Software Update")) return;
    const bool updater = RKUpdate::builtInPublicKey().has_value();
    for (QAction *item : menu->actions()) {
        const std::optional<bool> on = switchFor(item->data().toString());
        // Separators and other items carry no toggle name, so they keep their state.
        if (!on) continue;
        // Setting the mark from code emits `toggled` but not `triggered`, so refreshing does not
        // run the toggle itself.
        item->setChecked(*on);
        item->setEnabled(updater);
    }
}

QString RKMenuController::statusLine() const
{
    // The order decides: a missing key hides everything else, and a pending update is named before
    // the automatic or manual mode.
    if (!RKUpdate::builtInPublicKey()) return QString::fromLatin1(RKUpdate::noUpdaterTitle);
    if (const std::optional<QString> version = RKUpdate::pendingUpdateVersion())
        return QStringLiteral("Update v") + *version +
               QStringLiteral(" ready: choose Check for Updates to install");
    if (RKUpdate::autoCheck()) return QStringLiteral("Updates: automatic");
    return QStringLiteral("Updates: manual (auto-check off)");
}

} // namespace tessel
