/*
 * Builds the Help menu and the "Software Update" submenu and wires their items to the shared menu
 * controller. The builders store the addresses and the status item in that controller, and the
 * items read them from there when clicked, not from the menu they sit in. Update items depend on
 * whether the build has a signing key: without one they are shown but disabled.
 */
#include "kits/update/RKStandard.h"

#include "kits/update/RKMenuController.h"
#include "kits/update/RKUpdateSigning.h"

#include <QMenu>

namespace tessel::RKStandard {

QMenu *helpMenu(const QString &appName, const std::optional<QString> &website,
                const std::optional<QString> &supportEmail, const std::optional<QString> &releaseNotes,
                QWidget *parent)
{
    RKMenuController &controller = RKMenuController::shared();
    auto *menu = new QMenu(QStringLiteral("Help"), parent);
    // No help book exists here, so the help item needs a website to open.
    if (website) menu->addAction(appName + QStringLiteral(" Help"), &controller, &RKMenuController::openHelp);
    // The address is kept in the shared controller, so a later menu built with another address
    // changes what this item opens too.
    if (releaseNotes) {
        controller.releaseNotesURL = releaseNotes;
        menu->addAction(QStringLiteral("What's New"), &controller, &RKMenuController::openReleaseNotes);
    }
    // Separators are asked for freely and `appendSeparator` drops the needless ones. With release
    // notes alone the menu reads "What's New", one separator, then the update items, since the
    // second request finds a separator at the end.
    appendSeparator(menu);
    if (website) {
        controller.websiteURL = website;
        menu->addAction(appName + QStringLiteral(" Website"), &controller, &RKMenuController::openWebsite);
    }
    if (supportEmail) {
        controller.supportEmail = supportEmail;
        // The name is needed for the subject line of the support mail, so it is stored together
        // with the address.
        controller.appName = appName;
        menu->addAction(QStringLiteral("Contact Support\u2026"), &controller,
                        &RKMenuController::contactSupport);
    }
    appendSeparator(menu);
    appendUpdateItems(menu);
    return menu;
}

void appendSeparator(QMenu *menu)
{
    const QList<QAction *> items = menu->actions();
    // The empty test must come first, because `last()` may not be called on an empty list.
    if (items.isEmpty() || items.last()->isSeparator()) return;
    menu->addSeparator();
}

QAction *checkForUpdatesItem(QObject *parent)
{
    // A build without a signing key has no updater, and the item says so instead of offering a check.
    if (!RKUpdate::builtInPublicKey()) {
        // This item gets no connection, so it has nothing to run even if something enables it
        // later.
        auto *item = new QAction(QString::fromLatin1(RKUpdate::noUpdaterMenuTitle), parent);
        item->setEnabled(false);
        item->setToolTip(QString::fromLatin1(RKUpdate::noUpdaterText));
        return item;
    }
    auto *item = new QAction(QStringLiteral("Check for Updates\u2026"), parent);
    QObject::connect(item, &QAction::triggered, &RKMenuController::shared(), &RKMenuController::checkNow);
    return item;
}

void appendUpdateItems(QMenu *menu)
{
    menu->addAction(checkForUpdatesItem(menu));
    RKMenuController &controller = RKMenuController::shared();
    QAction *status = menu->addAction(controller.statusLine());
    status->setEnabled(false);
    // The controller follows one status item, so the menu built last is the one that shows new
    // status sentences.
    controller.statusMenuItem = status;
}

QAction *updateSubmenu(const QString &appName, QWidget *parent)
{
    RKMenuController &controller = RKMenuController::shared();
    auto *submenu = new QMenu(QStringLiteral("Software Update"), parent);
    // A build without a signing key has no updater: its switches show greyed, as in the Updates tab.
    const bool updater = RKUpdate::builtInPublicKey().has_value();
    // Sets up one switch completely, with its data, before the caller can show it.
    // `menuNeedsUpdate` later finds the switches by that data.
    const auto addSwitch = [&](const QString &title, const char *toggle) {
        QAction *item = submenu->addAction(title);
        item->setCheckable(true);
        item->setEnabled(updater);
        item->setData(QString::fromLatin1(toggle));
        item->setChecked(RKMenuController::switchFor(QString::fromLatin1(toggle)).value_or(false));
        // Connected to `triggered`, which a click emits and `setChecked` does not, so the refresh
        // on opening cannot flip a setting. The toggle name is captured as a pointer to a static
        // constant and outlives this function.
        QObject::connect(item, &QAction::triggered, &controller,
                         [toggle] { RKMenuController::shared().runToggle(QString::fromLatin1(toggle)); });
    };
    addSwitch(QStringLiteral("Automatically keep ") + appName + QStringLiteral(" up to date"),
              RKMenuController::updToggleMaster);
    submenu->addSeparator();
    addSwitch(QStringLiteral("Automatically check for updates"), RKMenuController::updToggleCheck);
    addSwitch(QStringLiteral("Automatically download updates"), RKMenuController::updToggleDownload);
    addSwitch(QStringLiteral("Automatically install updates"), RKMenuController::updToggleInstall);
    addSwitch(QStringLiteral("Install updates silently, even while I'm using ") + appName,
              RKMenuController::updToggleSilent);
    // The switches can also change elsewhere, so the marks are read again right before the submenu
    // shows. The title must stay "Software Update", or `menuNeedsUpdate` ignores the menu.
    QObject::connect(submenu, &QMenu::aboutToShow, &controller,
                     [submenu] { RKMenuController::shared().menuNeedsUpdate(submenu); });
    // The action belongs to the submenu and disappears with it.
    return submenu->menuAction();
}

} // namespace tessel::RKStandard
