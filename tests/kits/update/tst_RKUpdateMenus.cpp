/*
 * Builds the Help menu, the Software Update submenu, the standalone menu and the switch panel, and
 * checks them against the update switches in RKUpdate. Choices are made by triggering items or
 * clicking switches, then read back from RKUpdate; in the other direction, a changed switch or a
 * reported sentence must show up in the menu or panel. The menu controller is shared by the whole
 * process, so init() resets its fields and records links instead of opening them. Reported
 * sentences and rebuilt menus arrive through the event loop, which is why those checks use the
 * QTRY macros.
 */
#include "kits/update/RKMenuController.h"
#include "kits/update/RKStandard.h"
#include "kits/update/RKUpdateControls.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdateSoftwareUpdateMenu.h"
#include "kits/update/RKUpdateSwitch.h"
#include "kits/update/UpdateTestKit.h"

#include <QLabel>
#include <QMenu>
#include <QtTest>

#include <memory>

using namespace tessel;

namespace {

// The menu's item titles, a separator as "-".
QStringList menuTitlesOf(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *item : menu->actions())
        titles << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return titles;
}

// Returns the first item in menu order whose text starts with the prefix, case included, or
// nullptr when none does. Callers use the result without a check, so the prefix has to fit an item
// of the menu they built.
QAction *itemTitled(const QMenu *menu, const QString &prefix)
{
    for (QAction *item : menu->actions())
        if (item->text().startsWith(prefix)) return item;
    return nullptr;
}

// QVERIFY returns only from this helper. If the version can't be recorded, the test is marked as
// failed but its remaining lines still run.
void pendVersion(const QString &version)
{
    QVERIFY(
        RKUpdate::recordPending(QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-menus/tessel-calendar")),
                                version, 59, std::nullopt, std::nullopt, false));
}

} // namespace

class TestRKUpdateMenus : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::UpdateWorld> m_world;
    // The links handed to the controller's opener, in order. init() empties the list, so its size
    // counts the links of a single test or data row.
    QList<QUrl> m_opened;

private slots:
    // Runs before each test and each data row. A link, address or name that an earlier test left
    // in the shared controller would otherwise add items to a later menu.
    void init()
    {
        m_world = std::make_unique<test::UpdateWorld>();
        RKMenuController &controller = RKMenuController::shared();
        controller.listenToStatus();
        controller.websiteURL.reset();
        controller.releaseNotesURL.reset();
        controller.supportEmail.reset();
        controller.appName.clear();
        m_opened.clear();
        // The opener keeps the link and returns true, as if it had been opened, so no browser or
        // mail program starts during the tests.
        RKMenuController::openUrl() = [this](const QUrl &url) {
            m_opened << url;
            return true;
        };
    }
    // Ends the world before the next init() builds another. Without the reset, make_unique would
    // construct the new world first and the assignment would destroy the old one afterwards.
    void cleanup() { m_world.reset(); }

    void helpMenuShapes_data()
    {
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QStringList>("titles");
        const QString check = QStringLiteral("Check for Updates\u2026");
        const QString status = QStringLiteral("Updates: automatic");
        // The separators depend on what is given: with a name alone there are none, a website adds
        // two groups above the check item, and release notes add one.
        QTest::newRow("name only") << QString() << QString() << QStringList{check, status};
        QTest::newRow("website only") << QStringLiteral("https://example.com/tessel") << QString()
                                      << QStringList{"Probe Help", "-", "Probe Website", "-", check, status};
        QTest::newRow("release notes only") << QString() << QStringLiteral("https://example.com/notes")
                                            << QStringList{"What's New", "-", check, status};
    }
    void helpMenuShapes()
    {
        QFETCH(QString, website);
        QFETCH(QString, notes);
        QFETCH(QStringList, titles);
        // The data table holds plain strings, so an empty one means that the link was not given.
        const auto given = [](const QString &text) {
            return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        };
        std::unique_ptr<QMenu> menu(
            RKStandard::helpMenu(QStringLiteral("Probe"), given(website), std::nullopt, given(notes)));
        QCOMPARE(menu->title(), QStringLiteral("Help"));
        QCOMPARE(menuTitlesOf(menu.get()), titles);
        // The last item only shows the state of the updater and can't be chosen.
        QVERIFY(!menu->actions().last()->isEnabled());
        // The first item opens what it names.
        menu->actions().first()->trigger();
        // In the name-only row the first item is Check for Updates, which opens no link that could
        // be compared, so that row ends here.
        if (!website.isEmpty() || !notes.isEmpty()) {
            QCOMPARE(m_opened.size(), 1);
            QCOMPARE(m_opened.first().toString(), website.isEmpty() ? notes : website);
        }
    }

    void statusLineFollowsStateAndReports()
    {
        RKUpdate::setAutoCheck(false);
        std::unique_ptr<QMenu> menu(RKStandard::helpMenu(QStringLiteral("Probe")));
        QAction *status = menu->actions().last();
        QCOMPARE(status->text(), QStringLiteral("Updates: manual (auto-check off)"));
        // A recorded version takes precedence over the manual wording in statusLine(). The menu
        // item is not retitled by it, as the comparison right after the report shows.
        pendVersion(QStringLiteral("1.4.3"));
        QCOMPARE(RKMenuController::shared().statusLine(),
                 QStringLiteral("Update v1.4.3 ready: choose Check for Updates to install"));
        // A report retitles the item a turn later, whatever the switches say.
        RKUpdate::onStatus()(QStringLiteral("You're up to date."));
        QCOMPARE(status->text(), QStringLiteral("Updates: manual (auto-check off)"));
        // The comparison before this one ran without the event loop and still saw the old title.
        // Waiting here lets the queued retitling happen.
        QTRY_COMPARE(status->text(), QStringLiteral("Updates: on \u00B7 You're up to date."));
    }

    void masterItemTurnsAllThreeOnThenOff()
    {
        // Only install is switched off, so the master item must be unmarked while the check item
        // keeps its mark. The master mark therefore stands for all three switches together.
        RKUpdate::setAutoInstall(false);
        std::unique_ptr<QMenu> owner(new QMenu);
        QAction *item = RKStandard::updateSubmenu(QStringLiteral("Probe"), owner.get());
        QMenu *submenu = item->menu();
        QCOMPARE(item->text(), QStringLiteral("Software Update"));
        QCOMPARE(menuTitlesOf(submenu),
                 (QStringList{"Automatically keep Probe up to date", "-", "Automatically check for updates",
                              "Automatically download updates", "Automatically install updates",
                              "Install updates silently, even while I'm using Probe"}));
        QAction *master = submenu->actions().first();
        QVERIFY(!master->isChecked());
        QVERIFY(itemTitled(submenu, QStringLiteral("Automatically check"))->isChecked());
        // From a mixed state the master turns everything on instead of flipping each switch. The
        // second trigger starts from all on and turns all three off.
        master->trigger();
        QVERIFY(RKUpdate::autoCheck() && RKUpdate::autoDownload() && RKUpdate::autoInstall());
        master->trigger();
        QVERIFY(!RKUpdate::autoCheck() && !RKUpdate::autoDownload() && !RKUpdate::autoInstall());
        // Every item stays selectable, and the marks follow the switches when the submenu opens.
        for (const QAction *each : submenu->actions())
            QVERIFY(each->isEnabled());
        // All three switches are off at this point. Turning on download alone shows that each mark
        // is read from its own switch.
        RKUpdate::setAutoDownload(true);
        RKMenuController::shared().menuNeedsUpdate(submenu);
        QVERIFY(itemTitled(submenu, QStringLiteral("Automatically download"))->isChecked());
        QVERIFY(!itemTitled(submenu, QStringLiteral("Automatically check"))->isChecked());
        itemTitled(submenu, QStringLiteral("Install updates silently"))->trigger();
        QVERIFY(RKUpdate::silentWhenActive());
    }

    // A build without a signing key offers no update switch it cannot honour: the submenu's items show
    // greyed, also after the submenu is brought up to date, and the status line says why.
    void noUpdaterGreysTheSwitches()
    {
        // Removing the test key leaves only a key built into the program. A build that has one
        // can't show the greyed state, so the test is skipped there.
        RKUpdate::setTrustedKeyForTests(std::nullopt);
        if (RKUpdate::builtInPublicKey()) QSKIP("this build carries an update signing key");
        std::unique_ptr<QMenu> owner(new QMenu);
        QMenu *submenu = RKStandard::updateSubmenu(QStringLiteral("Probe"), owner.get())->menu();
        RKMenuController::shared().menuNeedsUpdate(submenu);
        RKUpdateSoftwareUpdateMenu standalone(QStringLiteral("Probe"));
        for (const QMenu *menu :
             {static_cast<const QMenu *>(submenu), static_cast<const QMenu *>(&standalone)}) {
            // The count keeps the loop from passing on an empty menu: five items besides the
            // separator must have been looked at.
            int switches = 0;
            for (const QAction *each : menu->actions()) {
                if (each->isSeparator()) continue;
                ++switches;
                QVERIFY2(!each->isEnabled(), qPrintable(each->text()));
            }
            QCOMPARE(switches, 5);
        }
        QCOMPARE(RKMenuController::shared().statusLine(), QStringLiteral("This build has no updater"));
        // With a key the same submenu offers them again.
        RKUpdate::setTrustedKeyForTests(QByteArray(32, 'k'));
        RKMenuController::shared().menuNeedsUpdate(submenu);
        for (const QAction *each : submenu->actions())
            QVERIFY(each->isEnabled());
    }

    // The same submenu is brought up to date under two titles. As "Updates" it keeps a stale mark
    // on the check item although the switch is off; as "Software Update" it loses the mark. A
    // submenu that is renamed therefore no longer gets its marks refreshed.
    void menuNeedsUpdateLeavesOtherMenusAlone()
    {
        std::unique_ptr<QMenu> owner(new QMenu);
        QMenu *submenu = RKStandard::updateSubmenu(QStringLiteral("Probe"), owner.get())->menu();
        submenu->setTitle(QStringLiteral("Updates"));
        QAction *check = itemTitled(submenu, QStringLiteral("Automatically check"));
        QVERIFY(check->isChecked());
        RKUpdate::setAutoCheck(false);
        RKMenuController::shared().menuNeedsUpdate(submenu);
        QVERIFY(check->isChecked());
        submenu->setTitle(QStringLiteral("Software Update"));
        RKMenuController::shared().menuNeedsUpdate(submenu);
        QVERIFY(!check->isChecked());
    }

    void contactSupportEncodesSpaces()
    {
        // The version and build set here come back in the mail subject as v1.4.2 (57).
        m_world->installApp(QStringLiteral("1.4.2"), QStringLiteral("57"));
        std::unique_ptr<QMenu> menu(RKStandard::helpMenu(QStringLiteral("Tessel Calendar"), std::nullopt,
                                                         QStringLiteral("help@example.com")));
        itemTitled(menu.get(), QStringLiteral("Contact Support"))->trigger();
        QCOMPARE(m_opened.size(), 1);
        // The full encoding is asked for because the default form of toString() shows %20 as a
        // blank, which would hide whether the blanks were encoded.
        QCOMPARE(
            m_opened.first().toString(QUrl::FullyEncoded),
            QStringLiteral("mailto:help@example.com?subject=Tessel%20Calendar%20support%20(v1.4.2%20(57))"));
        // Without an address the item does nothing.
        RKMenuController::shared().supportEmail.reset();
        // Called directly, after the address is gone. The count of opened links must stay at the
        // one from the trigger above.
        RKMenuController::shared().contactSupport();
        QCOMPARE(m_opened.size(), 1);
    }

    void switchPanelGreysDependentSwitches()
    {
        // Download, install and silent all hang on the check switch: with it off they are greyed
        // but keep their values, so turning it on again brings back the earlier choice.
        RKUpdate::setAutoCheck(false);
        RKUpdate::setSilentWhenActive(true);
        RKUpdateControls panel(QStringLiteral("Probe"));
        QVERIFY(panel.check()->isEnabled() && panel.master()->isEnabled());
        QVERIFY(!panel.download()->isEnabled());
        QVERIFY(!panel.install()->isEnabled());
        QVERIFY(!panel.silent()->isEnabled());
        // Disabled switches still show their settings.
        QVERIFY(panel.download()->isChecked() && panel.install()->isChecked() && panel.silent()->isChecked());
        QVERIFY(!panel.master()->isChecked());
        // Until a sentence is reported, the label shows the running version.
        QCOMPARE(panel.status()->text(), RKUpdate::currentVersionString());
        // One click enables the three dependent switches. The master becomes checked too, because
        // download and install had stayed on while they were greyed.
        panel.check()->click();
        QVERIFY(RKUpdate::autoCheck());
        QVERIFY(panel.download()->isEnabled() && panel.install()->isEnabled() && panel.silent()->isEnabled());
        QVERIFY(panel.master()->isChecked());
        // The master was on, so this click turns off all three switches, and download is greyed
        // again because check is now off.
        panel.master()->click();
        QVERIFY(!RKUpdate::autoCheck() && !RKUpdate::autoDownload() && !RKUpdate::autoInstall());
        QVERIFY(!panel.download()->isEnabled());
        // The label shows each reported sentence.
        RKUpdate::onStatus()(QStringLiteral("Checking for updates\u2026"));
        QTRY_COMPARE(panel.status()->text(), QStringLiteral("Checking for updates\u2026"));
    }

    void softwareUpdateMenuRebuildsOnEachChoice()
    {
        RKUpdate::setAutoInstall(false);
        RKUpdateSoftwareUpdateMenu menu(QStringLiteral("Probe"));
        QCOMPARE(menu.title(), QStringLiteral("Software Update"));
        // Five choices and one separator.
        QCOMPARE(menu.actions().size(), 6);
        QVERIFY(!menu.actions().first()->isChecked());
        menu.actions().first()->trigger();
        // A choice raises tick() from 0 to 1 once the event loop has run. Items are looked up
        // afresh after each choice, since a pointer taken earlier may belong to an item that the
        // rebuild replaced.
        QTRY_COMPARE(menu.tick(), 1);
        QTRY_VERIFY(itemTitled(&menu, QStringLiteral("Automatically install"))->isChecked());
        QVERIFY(menu.actions().first()->isChecked());
        QVERIFY(itemTitled(&menu, QStringLiteral("Automatically check"))->isChecked());
        itemTitled(&menu, QStringLiteral("Automatically check"))->trigger();
        // Turning off one of the three switches is enough to clear the master mark.
        QTRY_VERIFY(!menu.actions().first()->isChecked());
        QVERIFY(!RKUpdate::autoCheck());
    }
};

QTEST_MAIN(TestRKUpdateMenus)
#include "tst_RKUpdateMenus.moc"
