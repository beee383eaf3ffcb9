/*
 * Tests the functions the settings window's code can call for calendars, colours, sets and the
 * import from Fantastical. Calendars come from folders written under EventStore::mainRoot(), while
 * import sources, subscriptions and the opener for addresses are replaced through
 * FantasticalImport's test hooks. Those hooks and the access override outlive a single test, so
 * cleanup() resets them after each one. Listing calendars and comparing subscriptions depend on
 * full access; the palette and the saved sets do not.
 */
#include "calendar/import/FantasticalImport.h"
#include "calendar/look/CalendarColors.h"
#include "calendar/model/CalendarSets.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/shell/TesselCommand.h"
#include "calendar/store/EventStore.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
namespace Prefs = tessel::calendar::TesselCalendarPrefs;

namespace {
// Two accounts and a calendar without one: "iCloud" (Work, a read-only Holidays, home), "Google"
// (Team) and a loose "Solo" calendar straight under the root's "(none)" account folder.
void prefsFixture()
{
    // A calendar is a folder inside its account's folder, and its title comes from the displayname
    // file. The folder zoo is titled "birthdays", so sorting by folder name would show up as a
    // wrong order.
    const QString root = EventStore::mainRoot();
    QVERIFY(test::VdirFixture::write(root + "/iCloud/work/displayname", "Work"));
    // The colour begins with a zero on purpose: the sort test expects all six digits back.
    QVERIFY(test::VdirFixture::write(root + "/iCloud/work/color", "#0A84FF"));
    QVERIFY(test::VdirFixture::write(root + "/iCloud/holidays/displayname", "Holidays"));
    QVERIFY(test::VdirFixture::write(root + "/iCloud/holidays/.read-only", ""));
    QVERIFY(test::VdirFixture::write(root + "/iCloud/zoo/displayname", "birthdays"));
    QVERIFY(test::VdirFixture::write(root + "/Google/team/displayname", "Team"));
    QVERIFY(test::VdirFixture::write(root + "/Google/alpha/displayname", "alpha"));
}
} // namespace

class tst_TesselCalendarPrefs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    // The first argument of setSourceForTests() picks the source, true for the live settings and
    // false for the seed. Both are taken away, since importWithoutSourceChangesNothing() relies on
    // finding neither.
    void cleanup()
    {
        FantasticalImport::setSourceForTests(true, std::nullopt);
        FantasticalImport::setSourceForTests(false, std::nullopt);
        FantasticalImport::setSubscriptionsForTests({});
        FantasticalImport::setOpenerForTests({});
        EventStore::setAccessOverride(std::nullopt);
    }
    void keysAreNamedOnce();
    void calendarsSortByAccountThenWritableThenTitle();
    void nothingWithoutFullAccess_data();
    void nothingWithoutFullAccess();
    void calendarColor_data();
    void calendarColor();
    void paletteKeepsLeadingZeros();
    void setsNeedNoAccess();
    void importUsesTheSeedAndPostsPrefs();
    void importWithoutSourceChangesNothing();
    void subscribeByExactTitle();
};

void tst_TesselCalendarPrefs::keysAreNamedOnce()
{
    // Stored settings are found by these texts. Changing one would leave the values already saved
    // under the old name unread, so each constant is held against its literal.
    const QList<QPair<const char *, const char *>> keys{
        {Prefs::weekStart, "week.start"},
        {Prefs::dayStarts, "grid.dayStarts"},
        {Prefs::dayEnds, "grid.dayEnds"},
        {Prefs::hoursToShow, "grid.hoursToShow"},
        {Prefs::secondZone, "grid.secondZone"},
        {Prefs::rightHours, "grid.rightHours"},
        {Prefs::fitDay, "grid.fitDay"},
        {Prefs::defaultMinutes, "entry.defaultMinutes"},
        {Prefs::defaultCalendar, "entry.defaultCalendar"},
        {Prefs::showDeclined, "agenda.showDeclined"},
        {Prefs::showWorkingLocation, "agenda.showWorkingLocation"},
        {Prefs::combineIdentical, "agenda.combineIdentical"},
        {Prefs::hidden, "calendars.hidden"},
        {Prefs::appearance, "appearance"}};
    for (const auto &[constant, key] : keys)
        QCOMPARE(QString::fromLatin1(constant), QString::fromLatin1(key));
    test::TempHome home;
    // A new home has no stored keys at all: defaults are not written into the store.
    QVERIFY(Defaults::standard().keys().isEmpty());
}

void tst_TesselCalendarPrefs::calendarsSortByAccountThenWritableThenTitle()
{
    test::TempHome home;
    prefsFixture();
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    QVERIFY(Prefs::hasAccess());
    QStringList order;
    for (const Prefs::Cal &cal : Prefs::calendars())
        order.append(cal.account + "/" + cal.title + (cal.writable ? "" : " (read-only)"));
    // Accounts and titles sort without regard to case: by character code Google would come before
    // ann.lee and Work before home. Within an account the writable calendars come first, so
    // Holidays follows Work in spite of its title.
    QCOMPARE(order, (QStringList{"ann.lee@example.com/home", "ann.lee@example.com/Work", "Google/alpha",
                                 "Google/Team", "iCloud/birthdays", "iCloud/Work",
                                 "iCloud/Holidays (read-only)", "shared/Team (read-only)"}));
    // Kept in a variable because the iterator found next points into it.
    const QList<Prefs::Cal> rows = Prefs::calendars();
    const auto work = std::find_if(rows.begin(), rows.end(), [](const Prefs::Cal &c) {
        return c.account == "iCloud" && c.title == "Work";
    });
    QCOMPARE(work->colorHex, QStringLiteral("#0A84FF"));
    QCOMPARE(Prefs::automaticCalendar(),
             std::optional<QString>(EventStore().defaultCalendarForNewEvents()->title));
}

// The last row sets no override, so access is judged from the disk, where nothing has been
// created.
void tst_TesselCalendarPrefs::nothingWithoutFullAccess_data()
{
    QTest::addColumn<std::optional<EventStore::Access>>("access");
    QTest::addRow("write-only") << std::optional(EventStore::Access::writeOnly);
    QTest::addRow("restricted") << std::optional(EventStore::Access::restricted);
    QTest::addRow("no folder yet") << std::optional<EventStore::Access>();
}

void tst_TesselCalendarPrefs::nothingWithoutFullAccess()
{
    QFETCH(std::optional<EventStore::Access>, access);
    test::TempHome home;
    // With an override the calendars do exist on disk, so the empty results below come from the
    // missing access and not from an empty store.
    if (access) prefsFixture();
    EventStore::setAccessOverride(access);
    // There is a subscription to report, yet without access it cannot be compared with the
    // calendars, and the list stays empty.
    FantasticalImport::setSubscriptionsForTests({{"Moon phases", "https://example.com/moon.ics"}});
    QVERIFY(!Prefs::hasAccess());
    QVERIFY(Prefs::calendars().isEmpty());
    QVERIFY(Prefs::fantasticalOnly().isEmpty());
    QCOMPARE(Prefs::automaticCalendar(), std::nullopt);
    // The palette is a fixed choice of colours and stays complete without access.
    QCOMPARE(Prefs::calendarPalette().size(), CalendarColors::palette().size());
}

// One leading hash is optional, and only hex digits may follow it. A text that does not qualify
// removes the calendar's own colour instead of leaving the earlier one in place; an empty stored
// column stands for that.
void tst_TesselCalendarPrefs::calendarColor_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<std::optional<qint64>>("stored");
    QTest::addRow("hash, lower case") << std::optional<QString>("#0a64d8") << std::optional<qint64>(0x0A64D8);
    QTest::addRow("no hash keeps every digit")
        << std::optional<QString>("0A64D8") << std::optional<qint64>(0x0A64D8);
    // Three digits are read as a plain number, 0xFFF, and are not doubled to 0xFFFFFF as in CSS.
    QTest::addRow("short") << std::optional<QString>("#fff") << std::optional<qint64>(0xFFF);
    QTest::addRow("lone hash clears") << std::optional<QString>("#") << std::optional<qint64>();
    QTest::addRow("not hex clears") << std::optional<QString>("#zz0000") << std::optional<qint64>();
    QTest::addRow("eight digits clear") << std::optional<QString>("#FFFFFFFF") << std::optional<qint64>();
    QTest::addRow("a second hash clears") << std::optional<QString>("##123456") << std::optional<qint64>();
    QTest::addRow("a sign clears") << std::optional<QString>("#+12345") << std::optional<qint64>();
    QTest::addRow("none clears") << std::optional<QString>() << std::optional<qint64>();
}

void tst_TesselCalendarPrefs::calendarColor()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(std::optional<qint64>, stored);
    test::TempHome home;
    // cal-1 starts with a colour so that the clearing rows have something to remove. cal-2 shows
    // that a change to one entry leaves the others alone, and cal-3 that a calendar never set has
    // no colour of its own.
    CalendarColors::set(QStringLiteral("cal-1"), 0x123456);
    CalendarColors::set(QStringLiteral("cal-2"), 0x654321);
    QVERIFY(Prefs::calendarHasOwnColor(QStringLiteral("cal-1")));
    Prefs::setCalendarColor(QStringLiteral("cal-1"), text);
    QCOMPARE(Prefs::calendarHasOwnColor(QStringLiteral("cal-1")), stored.has_value());
    if (stored) QCOMPARE(CalendarColors::overrides().value(QStringLiteral("cal-1")), *stored);
    // The other calendar keeps its colour.
    QCOMPARE(CalendarColors::overrides().value(QStringLiteral("cal-2")), qint64(0x654321));
    QVERIFY(!Prefs::calendarHasOwnColor(QStringLiteral("cal-3")));
}

void tst_TesselCalendarPrefs::paletteKeepsLeadingZeros()
{
    const QList<QPair<QString, QString>> palette = Prefs::calendarPalette();
    QCOMPARE(palette.size(), CalendarColors::palette().size());
    for (int i = 0; i < palette.size(); ++i) {
        QCOMPARE(palette[i].first, CalendarColors::palette()[i].name);
        // A hash and six digits. Printed without padding, 0x0A64D8 would come out as #A64D8, six
        // characters long, and fail here.
        QCOMPARE(palette[i].second.size(), 7);
        QCOMPARE(palette[i].second, palette[i].second.toUpper());
        // Skips the hash and reads the digits back as base 16, so the text must mean the same
        // number as the palette entry.
        QCOMPARE(palette[i].second.mid(1).toUInt(nullptr, 16), CalendarColors::palette()[i].hex);
    }
}

void tst_TesselCalendarPrefs::setsNeedNoAccess()
{
    test::TempHome home;
    // No calendar folders are made here, so the ids x and y match nothing. They are counted all
    // the same: 2 for the first set, 0 for the second, in the order saved.
    CalendarSets::setSaved({{"A", "Work days", {"x", "y"}}, {"B", "Evenings", {}}});
    QCOMPARE(Prefs::sets(), (QList<Prefs::SetLine>{{"A", "Work days", 2}, {"B", "Evenings", 0}}));
}

void tst_TesselCalendarPrefs::importUsesTheSeedAndPostsPrefs()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    QVERIFY(!Prefs::fantasticalFound());
    FantasticalImport::setSourceForTests(false, FantasticalImport::Source{"seed.plist", std::nullopt});
    QVERIFY(Prefs::fantasticalFound());
    // The spy has to exist before the import, as it records only signals sent after it was
    // connected.
    QSignalSpy posted(&TesselCommandBus::shared(), &TesselCommandBus::posted);
    // The seed names a file that is not there: the import runs and says so.
    const QString report = Prefs::importFromFantastical();
    // A source that is named but cannot be read still counts as an import: the report is kept as
    // the last import and "prefs" is posted once.
    QCOMPARE(report, QStringLiteral("Could not read Fantastical's settings at seed.plist."));
    QCOMPARE(Prefs::lastImport(), std::optional(report));
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.first().first().toString(), QStringLiteral("prefs"));
    // The live settings win over the seed.
    FantasticalImport::setSourceForTests(true, FantasticalImport::Source{"live.plist", std::nullopt});
    QCOMPARE(Prefs::importFromFantastical(),
             QStringLiteral("Could not read Fantastical's settings at live.plist."));
}

void tst_TesselCalendarPrefs::importWithoutSourceChangesNothing()
{
    test::TempHome home;
    QSignalSpy posted(&TesselCommandBus::shared(), &TesselCommandBus::posted);
    // With no source at all only the message comes back. Nothing is posted, no last import is kept
    // and no key is stored, unlike the unreadable source in the test above.
    QCOMPARE(Prefs::importFromFantastical(),
             QStringLiteral("Fantastical's settings were not found on this computer."));
    QCOMPARE(posted.size(), 0);
    QCOMPARE(Prefs::lastImport(), std::nullopt);
    QVERIFY(Defaults::standard().keys().isEmpty());
}

void tst_TesselCalendarPrefs::subscribeByExactTitle()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    // The same title appears twice with different addresses. fantasticalOnly() lists both entries,
    // while subscribe() opens only the first.
    FantasticalImport::setSubscriptionsForTests({{"Moon phases", "https://example.com/moon.ics"},
                                                 {"Team", "https://example.com/team.ics"},
                                                 {"Moon phases", "https://example.com/other.ics"}});
    // The opener holds a reference to this local list; cleanup() replaces the opener once the test
    // is over, before another could call it.
    QList<QUrl> opened;
    FantasticalImport::setOpenerForTests([&opened](const QUrl &url) { opened.append(url); });
    // Titles must match in case as well: the lower-case spelling finds nothing and opens nothing.
    Prefs::subscribe(QStringLiteral("moon phases"));
    QVERIFY(opened.isEmpty());
    // The first of that title, as a webcal address.
    Prefs::subscribe(QStringLiteral("Moon phases"));
    // Only the scheme changes, from https to webcal; host and path stay. Comparing the whole list
    // also shows that exactly one address was opened.
    QCOMPARE(opened, QList<QUrl>{QUrl("webcal://example.com/moon.ics")});
    // "Team" exists here: only the moon is missing.
    QCOMPARE(Prefs::fantasticalOnly(), (QList<Prefs::Feed>{{"Moon phases"}, {"Moon phases"}}));
}

QTEST_MAIN(tst_TesselCalendarPrefs)
#include "tst_TesselCalendarPrefs.moc"
