/*
 * Checks the home's set menu and view menu as plain data, without showing them. HomeMenus builds
 * sections of rows from the state, the store and the saved sets; a test reads titles, keys, checks
 * and badges, calls a row's action and looks at what changed in the state, the store, the saved
 * sets or the notice. A built menu is a snapshot, so tests build it again to see new checkmarks or
 * rows, while actions of an older one still work on the live state. Saved sets, import sources and
 * the app hooks are process-wide and are reset between tests.
 */
#include "calendar/home/HomeMenus.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/SystemHotkeys.h"
#include "calendar/import/FantasticalImport.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWorld;

namespace {
// Identifiers count from 0 and names from 1: homeSets(3, …) gives ID-0 "Set 1" up to ID-2 "Set 3".
// The sets share the one list of shown calendars, and a count of 0 gives an empty list.
QList<CalendarSet> homeSets(int count, const QStringList &shown)
{
    QList<CalendarSet> sets;
    for (int i = 0; i < count; ++i)
        sets.append({QStringLiteral("ID-%1").arg(i), QStringLiteral("Set %1").arg(i + 1), shown});
    return sets;
}

QStringList titles(const CMItem::Section &section)
{
    QStringList out;
    for (const CMItem &row : section)
        out.append(row.title);
    return out;
}

// A row without a shortcut gives an empty string instead of being skipped, so positions in the
// result match the rows.
QStringList keyLabels(const CMItem::Section &section)
{
    QStringList out;
    for (const CMItem &row : section)
        out.append(row.shortcutLabel().value_or(QString()));
    return out;
}

// Returns the first row with that title, or null. The pointer leads into the caller's section, so
// that section must be a living variable and stay unchanged while the pointer is used; a temporary
// menu would leave it dangling.
const CMItem *rowTitled(const CMItem::Section &section, const QString &title)
{
    for (const CMItem &row : section)
        if (row.title == title) return &row;
    return nullptr;
}

// Empties both app hooks at the end of a test, also after an early return. Tests set them to
// lambdas that refer to local counters, which a later menu must not call.
struct HookScope
{
    ~HookScope()
    {
        TesselCalendarMenu::openAppSettings() = {};
        TesselCalendarMenu::openImport() = {};
    }
};
} // namespace

class tst_HomeMenus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    // Runs after each row. The true and false sources are the live list and the seed of
    // importReports(); clearing both keeps one row's files out of the next, and the "none" row
    // depends on that.
    void cleanup()
    {
        CalendarSets::setSaved({});
        FantasticalImport::setSourceForTests(true, std::nullopt);
        FantasticalImport::setSourceForTests(false, std::nullopt);
        FantasticalImport::setSubscriptionsForTests({});
    }
    void setRowsBySetCount_data();
    void setRowsBySetCount();
    void checkmarksFollowTheLabel();
    void sectionTwoRows();
    void viewMenuRows();
    void viewMenuBadge_data();
    void viewMenuBadge();
    void removalsUndo();
    void importReports_data();
    void importReports();
};

void tst_HomeMenus::setRowsBySetCount_data()
{
    QTest::addColumn<int>("sets");
    QTest::addColumn<QList<int>>("taken");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("clash");
    QTest::addColumn<bool>("remove");
    // Alt+1 for All Calendars, Alt+2 … Alt+9 for the first eight sets; the clash row warns only of
    // digits in use, never of 0.
    QTest::addRow("none") << 0 << QList<int>{} << QStringList{"Alt+1"} << "" << false;
    QTest::addRow("none, 1 held") << 0 << QList<int>{1} << QStringList{"Alt+1"}
                                  << "Alt+1 used by the desktop: change in Keyboard Shortcuts" << false;
    // Two sets use the digits 1 to 3, so a held 5 disturbs nothing. With four sets, in the next
    // row, 5 belongs to the fourth set and is reported.
    QTest::addRow("two, 5 held") << 2 << QList<int>{5} << QStringList{"Alt+1", "Alt+2", "Alt+3"} << ""
                                 << true;
    QTest::addRow("four, 5 held") << 4 << QList<int>{5}
                                  << QStringList{"Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5"}
                                  << "Alt+5 used by the desktop: change in Keyboard Shortcuts" << true;
    // The digits are held in the order 3, 2 but must be named as 2, 3, since a set of integers has
    // no order of its own.
    QTest::addRow("two, 3 and 2 held")
        << 2 << QList<int>{3, 2} << QStringList{"Alt+1", "Alt+2", "Alt+3"}
        << "Alt+2, Alt+3 used by the desktop: change in Keyboard Shortcuts" << true;
    // One row for All Calendars and eight sets make nine rows; the ninth and tenth set get no row
    // in this section. The held 9 is reported, the held 0 is not.
    QTest::addRow("ten, 9 and 0 held")
        << 10 << QList<int>{9, 0}
        << QStringList{"Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5", "Alt+6", "Alt+7", "Alt+8", "Alt+9"}
        << "Alt+9 used by the desktop: change in Keyboard Shortcuts" << true;
}

// The desktop's held digits are passed in as a set, so the result does not depend on the machine
// running the test.
void tst_HomeMenus::setRowsBySetCount()
{
    QFETCH(int, sets);
    QFETCH(QList<int>, taken);
    QFETCH(QStringList, keys);
    QFETCH(QString, clash);
    QFETCH(bool, remove);
    HomeWorld world;
    CalendarStore &store = world.makeStore();
    CalendarSets::setSaved(homeSets(sets, {store.calendars().first().id}));
    HomeState state(store, &world.invites);
    const QList<CMItem::Section> menu =
        HomeMenus(state).setMenuItems(QSet<int>(taken.cbegin(), taken.cend()));
    QCOMPARE(menu.size(), 2);
    // A copy, so that the warning row can be taken off below without changing `menu`, whose second
    // section is read later.
    CMItem::Section first = menu.first();
    const bool hasClash = !clash.isEmpty();
    QCOMPARE(first.size(), keys.size() + (hasClash ? 1 : 0));
    if (hasClash) {
        QCOMPARE(first.last().title, clash);
        QCOMPARE(first.last().id, QStringLiteral("sets.keyclash"));
        QCOMPARE(first.last().symbol, QStringLiteral("keyboard"));
        // The warning has no shortcut of its own. Left in place it would add an empty label and
        // break the comparison of keys.
        QVERIFY(!first.last().key);
        first.removeLast();
    }
    QCOMPARE(keyLabels(first), keys);
    QCOMPARE(first.first().title, QStringLiteral("All Calendars"));
    // Every set is listed under Remove Set, also those past the eighth.
    const CMItem *removeRow = rowTitled(menu.at(1), QStringLiteral("Remove Set"));
    QCOMPARE(removeRow != nullptr, remove);
    if (removeRow) {
        // With ten sets this submenu has ten rows although the first section lists eight of them;
        // otherwise the last two could not be removed from here.
        QCOMPARE(removeRow->children.first().size(), sets);
        QVERIFY(removeRow->children.first().last().destructive);
        QCOMPARE(removeRow->children.first().last().title, QStringLiteral("Set %1").arg(sets));
    }
}

void tst_HomeMenus::checkmarksFollowTheLabel()
{
    HomeWorld world;
    CalendarStore &store = world.makeStore();
    const QString work = store.calendars().first().id;
    // Two sets named alike, both showing the one calendar: both are the current choice.
    CalendarSets::setSaved({{"A", "Work", {work}}, {"B", "Work", {work}}, {"C", "Nothing", {}}});
    HomeState state(store, &world.invites);
    QList<CMItem::Section> menu = HomeMenus(state).setMenuItems(QSet<int>());
    QCOMPARE(HomeMenus(state).setLabel(), QStringLiteral("Work"));
    QCOMPARE(titles(menu.first()), (QStringList{"All Calendars", "Work", "Work", "Nothing"}));
    QList<bool> checked;
    for (const CMItem &row : menu.first())
        checked.append(row.checked);
    // All Calendars stays unchecked even though the one calendar is visible: a saved set that
    // matches what is shown takes precedence.
    QCOMPARE(checked, (QList<bool>{false, true, true, false}));
    // Alt+4 shows the third set (no calendar): the label is Custom and nothing is checked.
    menu.first().at(3).action();
    QCOMPARE(HomeMenus(state).setLabel(), QStringLiteral("Custom"));
    const QList<CMItem::Section> custom = HomeMenus(state).setMenuItems(QSet<int>());
    for (const CMItem &row : custom.first())
        QVERIFY(!row.checked);
    QVERIFY(world.counted().contains(QStringLiteral("sets.apply")));
    // All Calendars shows every calendar again (which the twin sets name).
    QVERIFY(!store.hidden().isEmpty());
    // This menu was built before the third set was applied. Its action still clears the hidden
    // calendars, because it works on the store and not on the state at building time.
    menu.first().first().action();
    QVERIFY(store.hidden().isEmpty());
    QCOMPARE(HomeMenus(state).setLabel(), QStringLiteral("Work"));
}

void tst_HomeMenus::sectionTwoRows()
{
    HookScope hooks;
    HomeWorld world;
    CalendarStore &store = world.makeStore();
    HomeState state(store, &world.invites);
    QCOMPARE(titles(HomeMenus(state).setMenuItems(QSet<int>()).at(1)),
             (QStringList{"Save as a Set", "Manage Calendars", "Import from Fantastical"}));
    // Subscriptions only the other calendar has, and the app's import hook, add their rows.
    FantasticalImport::setSubscriptionsForTests(
        {{"Holidays", "webcal://example.com/h.ics"}, {"Work", "webcal://example.com/w.ics"}});
    int imports = 0;
    TesselCalendarMenu::openImport() = [&imports] { ++imports; };
    // Built after both settings are in place, because the two added rows exist only when there is
    // something behind them.
    const CMItem::Section second = HomeMenus(state).setMenuItems(QSet<int>()).at(1);
    QCOMPARE(titles(second),
             (QStringList{"Save as a Set", "Manage Calendars", "Import from Fantastical",
                          "Add Fantastical-only calendars", "Add calendars from Google, Outlook, Apple…"}));
    const CMItem *subscribe = rowTitled(second, QStringLiteral("Add Fantastical-only calendars"));
    // Two subscriptions were given and one is offered. The badge counts what the submenu lists,
    // which is Holidays alone.
    QCOMPARE(subscribe->badge, std::optional<QString>(QStringLiteral("1")));
    QCOMPARE(titles(subscribe->children.first()), QStringList{"Holidays"});
    second.last().action();
    QCOMPARE(imports, 1);
    second.first().action();
    QVERIFY(state.naming());
    rowTitled(second, QStringLiteral("Manage Calendars"))->action();
    QCOMPARE(state.sheet(), std::optional<HomeState::Sheet>(HomeState::Sheet::calendars));
}

void tst_HomeMenus::viewMenuRows()
{
    HookScope hooks;
    HomeWorld world;
    HomeState state(world.makeStore(), &world.invites);
    QList<CMItem::Section> menu = HomeMenus(state).viewMenuItems();
    QCOMPARE(titles(menu.at(0)), (QStringList{"DuzEradez", "Month and Agenda", "Year"}));
    QCOMPARE(titles(menu.at(1)), (QStringList{"Ask AI", "Notifications", "Calendars", "Settings"}));
    // Nothing is stored yet, so the mode is "agenda", shown here as "Month and Agenda".
    QVERIFY(menu.at(0).at(1).checked);
    // An odd stored mode checks no mode row.
    state.storeMode(QStringLiteral("week"));
    const QList<CMItem::Section> odd = HomeMenus(state).viewMenuItems();
    for (const CMItem &row : odd.first())
        QVERIFY(!row.checked);
    // Settings counts its use before it opens the sheet.
    menu.at(1).at(3).action();
    QCOMPARE(world.counted().last(), QStringLiteral("settings.open"));
    QCOMPARE(state.sheet(), std::optional<HomeState::Sheet>(HomeState::Sheet::settings));
    menu.at(0).at(2).action();
    QCOMPARE(state.mode(), QStringLiteral("year"));
    QCOMPARE(world.counted().last(), QStringLiteral("view.year"));
    // With the app's settings hook set, its row comes last with Ctrl+,.
    int opened = 0;
    TesselCalendarMenu::openAppSettings() = [&opened] { ++opened; };
    menu = HomeMenus(state).viewMenuItems();
    QCOMPARE(menu.at(1).last().title, QStringLiteral("Alerts and app settings"));
    QCOMPARE(menu.at(1).last().shortcutLabel(), std::optional<QString>(QStringLiteral("Ctrl+,")));
    menu.at(1).last().action();
    QCOMPARE(opened, 1);
    // The mode was written to Defaults above; removing the key lets the next state start in
    // "agenda" again.
    Defaults::standard().remove(QString::fromLatin1(HomeState::modeKey));
}

void tst_HomeMenus::viewMenuBadge_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addRow("nothing waiting") << false;
    QTest::addRow("the fixture invitations") << true;
}

void tst_HomeMenus::viewMenuBadge()
{
    QFETCH(bool, loaded);
    HomeWorld world;
    if (loaded) {
        bool done = false;
        // Loading reports back through the callback, which writes to a local. Waiting for it
        // inside this block keeps the reference valid.
        world.invites.load([&done] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(world.invites.badge() >= 2);
    }
    HomeState state(world.makeStore(), &world.invites);
    // Taken by value, because the menu it comes from is a temporary that is gone after this
    // statement. By the order checked in viewMenuRows() this is Notifications. With nothing
    // waiting the badge is absent, not "0".
    const CMItem notifications = HomeMenus(state).viewMenuItems().at(1).at(1);
    QCOMPARE(notifications.badge, loaded ? std::optional<QString>(QString::number(world.invites.badge()))
                                         : std::optional<QString>());
}

// Two removals in a row, then one undo. The timeline is never advanced, so nothing that waits on
// ShellDelay comes due in between.
void tst_HomeMenus::removalsUndo()
{
    HomeWorld world;
    ShellDelay::Timeline time;
    CalendarStore &store = world.makeStore();
    Notice notice;
    const QList<CalendarSet> three = homeSets(3, {store.calendars().first().id});
    CalendarSets::setSaved(three);
    HomeState state(store, &world.invites, &notice);
    HomeMenus menus(state);
    // Builds the menu anew for each removal, since the rows change with the sets. The pointers
    // from rowTitled() lead into the local `menu`, which lives until the action has returned.
    const auto removeRow = [&](const QString &title) {
        const QList<CMItem::Section> menu = menus.setMenuItems(QSet<int>());
        const CMItem *remove = rowTitled(menu.at(1), QStringLiteral("Remove Set"));
        rowTitled(remove->children.first(), title)->action();
    };
    removeRow(QStringLiteral("Set 1"));
    QCOMPARE(notice.text(), std::optional<QString>(QStringLiteral("Removed set: Set 1")));
    removeRow(QStringLiteral("Set 2"));
    QCOMPARE(notice.text(), std::optional<QString>(QStringLiteral("Removed set: Set 2")));
    QCOMPARE(state.sets(), QList<CalendarSet>{three.at(2)});
    // A set saved meanwhile stays; the undo brings back only the second removal, at its place.
    QList<CalendarSet> saved = CalendarSets::saved();
    saved.append({QStringLiteral("NEW"), QStringLiteral("Late"), {}});
    CalendarSets::setSaved(saved);
    // At this point the saved list is Set 3, Late. The undo puts Set 2 back at index 0, giving Set
    // 2, Set 3, Late. Restoring an old copy of the whole list would lose Late, and Set 1 stays
    // removed because the second notice replaced the first.
    notice.runUndo();
    const QList<CalendarSet> expected{
        three.at(1), three.at(2), {QStringLiteral("NEW"), QStringLiteral("Late"), {}}};
    QCOMPARE(CalendarSets::saved(), expected);
    // Late was saved without telling the state; the undo makes the state's list equal the saved
    // one again.
    QCOMPARE(state.sets(), expected);
}

void tst_HomeMenus::importReports_data()
{
    QTest::addColumn<bool>("live");
    QTest::addColumn<bool>("seed");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("sets");
    // Nothing found: the menu's sets are left as they were read (none yet).
    QTest::addRow("none") << false << false << "Fantastical's settings were not found on this computer." << 0;
    // The seed names a file that is not there: the run fails and the sets stay.
    QTest::addRow("seed, unreadable")
        << false << true << "Could not read Fantastical's settings at seed." << 1;
    // The live list wins: its set is saved beside the one there was; two lines of the report.
    QTest::addRow("live")
        << true << true
        << "Nowhere: 0 of 1 calendars matched; Week starts: weekday 0; day 8 to 18, 10 hours "
           "on screen; new events 60 minutes"
        << 2;
}

// Counts in the last column are of the state's sets, not the saved ones. The plist holds nothing
// but one set with one unknown calendar, hence "0 of 1"; the week and day figures in the notice
// are reported without any entry for them in the file.
void tst_HomeMenus::importReports()
{
    QFETCH(bool, live);
    QFETCH(bool, seed);
    QFETCH(QString, notice);
    QFETCH(int, sets);
    HomeWorld world;
    ShellDelay::Timeline time;
    if (live) {
        const QString path = QDir::homePath() + QStringLiteral("/live.plist");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>CalendarSets</key><array><dict><key>name</key><string>Nowhere</string>"
                   "<key>identifier</key><string>N1</string><key>calendars</key><dict><key>k</key><dict>"
                   "<key>fallbackIdentifier</key><dict><key>string</key><string>No such calendar</string>"
                   "</dict></dict></dict></dict></array></dict></plist>\n");
        // Closed before the import opens the path, so that the buffered text is on disk.
        file.close();
        FantasticalImport::setSourceForTests(true, FantasticalImport::Source{path, std::nullopt});
    }
    if (seed) FantasticalImport::setSourceForTests(false, FantasticalImport::Source{"seed", std::nullopt});
    Notice shown;
    HomeState state(world.makeStore(), &world.invites, &shown);
    // Saved after the state was built, which has therefore read an empty list. The count at the
    // end shows whether the import made it read again: 0 if not, 1 if it did, 2 with the imported
    // set.
    CalendarSets::setSaved(homeSets(1, {}));
    // The notice is compared straight after the call with no turn of the event loop, so the import
    // has to finish before it returns.
    HomeMenus(state).importFantastical();
    QCOMPARE(shown.text(), std::optional<QString>(notice));
    QVERIFY(!shown.hasUndo());
    // After an import the menu lists the sets saved now.
    QCOMPARE(state.sets().size(), sets);
}

QTEST_MAIN(tst_HomeMenus)
#include "tst_HomeMenus.moc"
