/*
 * Shows the updater's switches as checkable menu items and writes a choice straight back to the
 * stored switch. The menu keeps no copy of the switches: after each choice it is rebuilt from the
 * store, so an item that depends on others gets the right tick.
 */
#include "kits/update/RKUpdateSoftwareUpdateMenu.h"

#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdateState.h"

namespace tessel {

RKUpdateSoftwareUpdateMenu::RKUpdateSoftwareUpdateMenu(const QString &appName, QWidget *parent)
    : QMenu(QStringLiteral("Software Update"), parent), m_appName(appName)
{
    rebuild();
}

void RKUpdateSoftwareUpdateMenu::rebuild()
{
    // Deletes the old items, which is why this must not run while one of them is still emitting
    // its signal.
    clear();
    // A build without a signing key has no updater: its switches show greyed.
    const bool updater = RKUpdate::builtInPublicKey().has_value();
    const auto addSwitch = [this, updater](const QString &title, bool on, void (*write)(bool)) {
        QAction *item = addAction(title);
        item->setCheckable(true);
        item->setEnabled(updater);
        item->setChecked(on);
        // `triggered` fires on a user's choice and not on setChecked, so filling the menu writes
        // no switch.
        connect(item, &QAction::triggered, this, [this, write](bool checked) {
            write(checked);
            ++m_tick;
            // The item that fired is still running its signal: rebuild a turn later.
            QMetaObject::invokeMethod(this, &RKUpdateSoftwareUpdateMenu::rebuild, Qt::QueuedConnection);
        });
    };
    // Ticked only while check, download and install are all on; turning one of them off clears
    // this tick at the rebuild.
    addSwitch(QStringLiteral("Automatically keep ") + m_appName + QStringLiteral(" up to date"),
              RKUpdate::fullyAutomatic(), &RKUpdate::setFullyAutomatic);
    addSeparator();
    addSwitch(QStringLiteral("Automatically check for updates"), RKUpdate::autoCheck(),
              &RKUpdate::setAutoCheck);
    addSwitch(QStringLiteral("Automatically download updates"), RKUpdate::autoDownload(),
              &RKUpdate::setAutoDownload);
    addSwitch(QStringLiteral("Automatically install updates"), RKUpdate::autoInstall(),
              &RKUpdate::setAutoInstall);
    addSwitch(QStringLiteral("Install updates silently, even while I'm using ") + m_appName,
              RKUpdate::silentWhenActive(), &RKUpdate::setSilentWhenActive);
}

} // namespace tessel
