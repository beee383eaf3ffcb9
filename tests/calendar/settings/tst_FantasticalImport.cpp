/*
 * Runs the settings import from files written for each case and checks what it leaves behind in
 * the defaults, the calendar sets, the templates, the store's hidden calendars and the report. The
 * calendars are real folders in a temporary home, read by a CalendarStore, so matching works on
 * their titles. Most cases follow one path: write a property list into the seed folder, run the
 * import on it, then compare report and stored values. The launch-time path goes through
 * importSeedIfNew, which weighs the time of the last import against the file's modification time.
 * Test seams replace the user's name, the opener for addresses and the name of the library that
 * reads the list; they outlast a single call and have to be put back.
 */
#include "calendar/entry/EntryStore.h"
#include "calendar/import/FantasticalImport.h"
#include "calendar/model/CalendarSets.h"
#include "calendar/model/ReferenceDate.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/EventStore.h"
#include "platform/Defaults.h"
#include "platform/OnDemandLibrary.h"
#include "support/FantasticalSeed.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using test::FantasticalSeed;

// The applying half of the other calendar application's settings import: the window's keys, the
// calendar sets and the selected set, the templates, the report (stored, returned and written), the
// launch-time import of the seed copy, the subscriptions only the other application has and opening
// one. Calendars are the vdir fixture's plus a subscription ("US Holidays") and the user's own
// calendar ("Ann Lee") in the address-named account.
class tst_FantasticalImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reportAndKeys();
    void summaryAndWrites_data();
    void summaryAndWrites();
    void secondZoneOffRemovesTheKey();
    void setsReplaceAndSort();
    void selectedSet_data();
    void selectedSet();
    void templatesMerge();
    void defaultCalendar_data();
    void defaultCalendar();
    void failedRunChangesNothing();
    void missingLibraryIsNamed();
    void seedNoCalendars();
    void seedOncePerChange_data();
    void seedOncePerChange();
    void liveImportHoldsBackAnOlderSeed();
    void missingSubscriptionsByTitle();
    void subscribe_data();
    void subscribe();

private:
    // Path of a file in the folder where the import looks for its seed copy, so files written here
    // are also found by source() and importSeedIfNew().
    [[nodiscard]] QString seed(const QString &file) const
    {
        return FantasticalImport::seedFolder() + QLatin1Char('/') + file;
    }
    // Compares titles exactly and returns an empty id when none fits. The import itself is more
    // lenient, so tests pass the title as it is on disk.
    [[nodiscard]] QString idOf(const QString &title) const;
    // Turns "shown" into "hidden": the store keeps the ids of hidden calendars, while the tests
    // name those that should stay visible.
    [[nodiscard]] QSet<QString> idsBut(const QStringList &titles) const;
    // The seed's list with a single week start.
    bool writeSimpleSeed(qint64 firstWeekday = 2);
    // Names the property list alone. Without a templates file the report has no line about
    // templates, which keeps the one-line summaries below exact.
    [[nodiscard]] FantasticalImport::Source seedSource() const { return {seed("prefs.plist"), std::nullopt}; }
    // Writes the list and imports it. Returns the report, or "not written" if the file could not
    // be made, so callers can tell that apart from a report.
    [[nodiscard]] QString run(const FantasticalSeed &list);

    // Declared before the store and therefore destroyed after it, as the store reads folders
    // inside this home.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<CalendarStore> m_store;
};

void tst_FantasticalImport::initTestCase()
{
    // Pins the local zone, so times and dates do not vary with the computer running the tests.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_FantasticalImport::init()
{
    // Order matters: the home must exist before paths are taken from it, and the calendar folders
    // must be complete before the store reads them.
    m_home = std::make_unique<test::TempHome>();
    // The import keeps sources and subscriptions beyond a single call; cleared, they cannot carry
    // over from the case before.
    FantasticalImport::clearSourcesForTests();
    FantasticalImport::clearSubscriptionsForTests();
    // The other application names a person's own calendar by the account's address. With this user
    // name, such an entry can be matched to the calendar titled "Ann Lee".
    FantasticalImport::setFullUserNameForTests(QStringLiteral("Ann Lee"));
    const QString root = EventStore::mainRoot() + QLatin1Char('/');
    QVERIFY(test::VdirFixture::install(root));
    QVERIFY(test::VdirFixture::write(root + QStringLiteral("shared/holidays/displayname"), "US Holidays\n"));
    // An empty file: its presence is what marks the folder as a subscription.
    QVERIFY(test::VdirFixture::write(root + QStringLiteral("shared/holidays/.subscription"), ""));
    QVERIFY(
        test::VdirFixture::write(root + QStringLiteral("ann.lee@example.com/me/displayname"), "Ann Lee\n"));
    m_store = std::make_unique<CalendarStore>();
    m_store->readAccess();
    // Reading goes on in the event loop, so this waits until the five calendars are there. Tests
    // that ask for ids right away depend on it.
    QTRY_COMPARE(m_store->calendars().size(), 5);
}

void tst_FantasticalImport::cleanup()
{
    FantasticalImport::setFullUserNameForTests(std::nullopt);
    FantasticalImport::setOpenerForTests({});
    // The store goes before the home whose folders it reads.
    m_store.reset();
    m_home.reset();
}

QString tst_FantasticalImport::idOf(const QString &title) const
{
    for (const CalendarRef &calendar : m_store->calendars())
        if (calendar.title == title) return calendar.id;
    return {};
}

QSet<QString> tst_FantasticalImport::idsBut(const QStringList &titles) const
{
    QSet<QString> ids;
    for (const CalendarRef &calendar : m_store->calendars())
        if (!titles.contains(calendar.title)) ids.insert(calendar.id);
    return ids;
}

bool tst_FantasticalImport::writeSimpleSeed(qint64 firstWeekday)
{
    FantasticalSeed list;
    list.setWhole("FirstWeekday", firstWeekday);
    return list.write(seed(QStringLiteral("prefs.plist")));
}

QString tst_FantasticalImport::run(const FantasticalSeed &list)
{
    // Saved under the name seedSource() points to, replacing the list of an earlier run in the
    // same case.
    if (!list.write(seed(QStringLiteral("prefs.plist")))) return QStringLiteral("not written");
    return FantasticalImport::run(seedSource(), *m_store);
}

void tst_FantasticalImport::reportAndKeys()
{
    FantasticalSeed list;
    // Work matches by its title and "Holidays" finds "US Holidays"; Gym has no calendar here. That
    // gives the report's "2 of 3" and its last line.
    list.addSet(QStringLiteral("Work"), QStringLiteral("W"),
                {{"k1", "Work"}, {"k2", "Holidays"}, {"k3", "Gym"}});
    // The entry names an address and no title; it resolves to the user's own calendar, "Ann Lee".
    list.addSet(QStringLiteral("Family"), QStringLiteral("F"), {{"k4", "ann.lee@example.com"}});
    list.setText("SelectedCalendarSet", QStringLiteral("W"));
    list.setWhole("FirstWeekday", 2);
    list.setWhole("DayStarts", 7);
    list.setWhole("DayEnds", 19);
    list.setWhole("HoursToShow", 12);
    // Given in seconds and stored in minutes: 2700 / 60 = 45.
    list.setWhole("DefaultEventDuration", 2700);
    // No set lists this key. Its title, Team, is known only through the second template, so the
    // default calendar can be found only if the import also reads keys from the templates.
    list.setText("DefaultCalendarID", QStringLiteral("kT"));
    list.setBool("CombineIdenticalItems", false);
    list.setZones(true, {QStringLiteral("Asia/Tokyo")});
    QVERIFY(list.write(seed(QStringLiteral("prefs.plist")), false));
    // Two templates; the second names the default calendar's key.
    QVERIFY(FantasticalSeed::writeTemplates(
        seed(QStringLiteral("Templates.json")),
        {FantasticalSeed::templateEntry(
             FantasticalSeed::ics("Standup", ":20260302T091500", ":20260302T093000")),
         FantasticalSeed::templateEntry(
             FantasticalSeed::ics("Review", ":20260302T140000", ":20260302T150000"), QStringLiteral("Team"),
             QStringLiteral("kT"))}));
    // "US Holidays" is already a calendar here, so just "Moon" is reported as missing.
    QVERIFY(FantasticalSeed::writeSubscriptions(
        seed(QStringLiteral("subscriptions.json")),
        {{"US Holidays", "webcal://example.com/us.ics"}, {"Moon", "https://example.com/moon.ics"}}));
    // Looks the files up as the application does, instead of naming them. Both the list and the
    // templates beside it must be found.
    const std::optional<FantasticalImport::Source> source = FantasticalImport::source(false);
    QVERIFY(source && source->templates);

    // Taken before the run, as the lower bound for the recorded time of import.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QString report = FantasticalImport::run(*source, *m_store);
    // One line per set in the order of the list, then templates, default calendar, view settings,
    // missing subscriptions and at last the names without a calendar.
    const QString expected =
        QStringLiteral("Work: 2 of 3 calendars matched\n"
                       "Family: 1 of 1 calendars matched\n"
                       "Templates: 2 imported\n"
                       "Default calendar: Team\n"
                       "Week starts: Monday; day 7 to 19, 12 hours on screen; new events 45 minutes\n"
                       "Subscriptions only Fantastical has: Moon (add them from the calendar-set menu)\n"
                       "Not on this computer (Fantastical-only subscriptions or renamed calendars): Gym");
    QCOMPARE(report, expected);
    const Defaults &defaults = Defaults::standard();
    // The same text is returned, stored and written to a file; the file adds a closing line break.
    QCOMPARE(defaults.stringValue(QLatin1String(FantasticalImport::reportKey)), std::optional(expected));
    QCOMPARE(test::VdirFixture::read(seed(QStringLiteral("import-report.txt"))), (expected + "\n").toUtf8());

    QCOMPARE(defaults.intValue(QStringLiteral("week.start")), std::optional<qint64>(2));
    QCOMPARE(defaults.intValue(QStringLiteral("grid.dayStarts")), std::optional<qint64>(7));
    QCOMPARE(defaults.intValue(QStringLiteral("grid.dayEnds")), std::optional<qint64>(19));
    QCOMPARE(defaults.intValue(QStringLiteral("grid.hoursToShow")), std::optional<qint64>(12));
    QCOMPARE(defaults.intValue(QStringLiteral("entry.defaultMinutes")), std::optional<qint64>(45));
    // The id is stored, not the title that the report shows.
    QCOMPARE(defaults.stringValue(QStringLiteral("entry.defaultCalendar")), std::optional(idOf("Team")));
    QCOMPARE(defaults.boolValue(QStringLiteral("agenda.combineIdentical")), std::optional<bool>(false));
    QCOMPARE(defaults.stringValue(QStringLiteral("grid.secondZone")), std::optional<QString>("Asia/Tokyo"));
    const std::optional<double> importedAt =
        defaults.doubleValue(QLatin1String(FantasticalImport::importedKey));
    QVERIFY(importedAt);
    // Allows a second below for rounding and a minute above for a slow run.
    QVERIFY(*importedAt >= ReferenceDate::t(before) - 1 && *importedAt <= ReferenceDate::t(before) + 60);

    // The sets, Fantastical's identifiers kept; the selected one shows exactly its matched calendars.
    const QList<CalendarSet> sets = CalendarSets::saved();
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.at(0).id, QStringLiteral("W"));
    // Compared as a set, because the order of the calendars within it is not what is tested here.
    QCOMPARE(QSet<QString>(sets.at(0).shown.cbegin(), sets.at(0).shown.cend()),
             (QSet<QString>{idOf("Work"), idOf("US Holidays")}));
    QCOMPARE(sets.at(1), (CalendarSet{"F", "Family", {idOf("Ann Lee")}}));
    // Set "W" is the selected one, so its two matched calendars are visible and the remaining ones
    // hidden.
    QCOMPARE(m_store->hidden(), idsBut({"Work", "US Holidays"}));
    QStringList titles;
    for (const EventTemplate &t : EntryStore::templates())
        titles.append(t.title + QLatin1Char('@') + t.calendarTitle.value_or(QString()));
    QCOMPARE(titles, (QStringList{"Standup@", "Review@Team"}));
}

void tst_FantasticalImport::summaryAndWrites_data()
{
    // -1: absent from the list.
    QTest::addColumn<qint64>("weekday");
    QTest::addColumn<qint64>("starts");
    QTest::addColumn<qint64>("ends");
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QVariantMap>("written");
    // Absent values appear in the summary as 8 to 18, 10 hours and 60 minutes, but are not
    // written, so the application's own values stay in force.
    QTest::newRow("Monday") << qint64(2) << qint64(-1) << qint64(-1) << qint64(-1) << qint64(-1)
                            << "Week starts: Monday; day 8 to 18, 10 hours on screen; new events 60 minutes"
                            << QVariantMap{{"week.start", 2}};
    // The outer limits are still accepted: a day from 0 to 24 with 24 hours on screen, and 60
    // seconds as the shortest event of one minute.
    QTest::newRow("Sunday") << qint64(1) << qint64(0) << qint64(24) << qint64(24) << qint64(60)
                            << "Week starts: Sunday; day 0 to 24, 24 hours on screen; new events 1 minutes"
                            << QVariantMap{{"week.start", 1},
                                           {"grid.dayStarts", 0},
                                           {"grid.dayEnds", 24},
                                           {"grid.hoursToShow", 24},
                                           {"entry.defaultMinutes", 1}};
    // An unknown weekday is reported as it stands and not stored. A missing one is reported as
    // weekday 0.
    QTest::newRow("weekday 9")
        << qint64(9) << qint64(-1) << qint64(-1) << qint64(-1) << qint64(-1)
        << "Week starts: weekday 9; day 8 to 18, 10 hours on screen; new events 60 minutes" << QVariantMap{};
    QTest::newRow("nothing")
        << qint64(-1) << qint64(-1) << qint64(-1) << qint64(-1) << qint64(-1)
        << "Week starts: weekday 0; day 8 to 18, 10 hours on screen; new events 60 minutes" << QVariantMap{};
    // Zero hours on screen would leave nothing to draw; the number is named in the summary and not
    // stored.
    QTest::newRow("no hours on screen")
        << qint64(-1) << qint64(-1) << qint64(-1) << qint64(0) << qint64(-1)
        << "Week starts: weekday 0; day 8 to 18, 0 hours on screen; new events 60 "
           "minutes"
        << QVariantMap{};
    // Whole minutes are counted: 30 / 60 gives 0, and a length of 0 is not stored.
    QTest::newRow("a 30-second event")
        << qint64(-1) << qint64(-1) << qint64(-1) << qint64(-1) << qint64(30)
        << "Week starts: weekday 0; day 8 to 18, 10 hours on screen; new events 0 "
           "minutes"
        << QVariantMap{};
    // A day cannot start at 24 or end at 0, so neither number is stored, although the summary
    // repeats both.
    QTest::newRow("hours out of the day") << qint64(-1) << qint64(24) << qint64(0) << qint64(-1) << qint64(-1)
                                          << "Week starts: weekday 0; day 24 to 0, 10 hours on screen; new "
                                             "events 60 minutes"
                                          << QVariantMap{};
}

void tst_FantasticalImport::summaryAndWrites()
{
    QFETCH(qint64, weekday);
    QFETCH(qint64, starts);
    QFETCH(qint64, ends);
    QFETCH(qint64, hours);
    QFETCH(qint64, seconds);
    QFETCH(QString, summary);
    QFETCH(QVariantMap, written);
    FantasticalSeed list;
    if (weekday >= 0) list.setWhole("FirstWeekday", weekday);
    if (starts >= 0) list.setWhole("DayStarts", starts);
    if (ends >= 0) list.setWhole("DayEnds", ends);
    if (hours >= 0) list.setWhole("HoursToShow", hours);
    if (seconds >= 0) list.setWhole("DefaultEventDuration", seconds);
    // The list holds no sets, templates or default calendar, so the whole report is this one line.
    QCOMPARE(run(list), summary);
    // Goes through all five keys, not just the expected ones: a key missing from the row must be
    // absent, which the fresh home makes a fair check.
    for (const char *key :
         {"week.start", "grid.dayStarts", "grid.dayEnds", "grid.hoursToShow", "entry.defaultMinutes"}) {
        const QString name = QString::fromLatin1(key);
        const std::optional<qint64> value = Defaults::standard().intValue(name);
        QCOMPARE(value, written.contains(name) ? std::optional<qint64>(written.value(name).toLongLong())
                                               : std::nullopt);
    }
}

void tst_FantasticalImport::secondZoneOffRemovesTheKey()
{
    // A value from before the import. Switched off means the second zone has to go, not that the
    // old one is kept.
    Defaults::standard().setValue(QStringLiteral("grid.secondZone"), QStringLiteral("Europe/Paris"));
    FantasticalSeed list;
    // The list still names Tokyo; the switch decides, not the presence of a zone.
    list.setZones(false, {QStringLiteral("Asia/Tokyo")});
    QVERIFY(run(list) != QStringLiteral("not written"));
    QCOMPARE(Defaults::standard().stringValue(QStringLiteral("grid.secondZone")), std::nullopt);
}

void tst_FantasticalImport::setsReplaceAndSort()
{
    // Three sets of the user's own, not sorted. "work" differs from the imported "Work" in case
    // and id.
    CalendarSets::setSaved({{"H", "Home", {}}, {"old", "work", {idOf("Team")}}, {"A", "Alpha", {}}});
    FantasticalSeed list;
    list.addSet(QStringLiteral("Work"), QStringLiteral("W"), {{"k1", "Work"}});
    list.addSet(QStringLiteral("Birthdays"), QStringLiteral("B"), {});
    QVERIFY(run(list) != QStringLiteral("not written"));
    // Imported sets come first, in the list's order, and replace one of the same name whatever its
    // case, so "work" with its Team calendar is gone. The user's others follow by name, Alpha
    // before Home. A set without calendars is kept too.
    QCOMPARE(
        CalendarSets::saved(),
        (QList<CalendarSet>{
            {"W", "Work", {idOf("Work")}}, {"B", "Birthdays", {}}, {"A", "Alpha", {}}, {"H", "Home", {}}}));
}

void tst_FantasticalImport::selectedSet_data()
{
    QTest::addColumn<QStringList>("calendars");
    QTest::addColumn<QStringList>("shown"); // empty: the hidden calendars stay as they were
    QTest::newRow("matched") << QStringList{"Team", "Nowhere"} << QStringList{"Team"};
    // Showing a set without any match would hide every calendar, so in this row the hidden ones
    // must stay untouched.
    QTest::newRow("none matched") << QStringList{"Nowhere", "Elsewhere"} << QStringList{};
}

void tst_FantasticalImport::selectedSet()
{
    QFETCH(QStringList, calendars);
    QFETCH(QStringList, shown);
    // A starting state that differs from both outcomes of the matched row: Team alone becomes
    // visible there, while the other row must keep exactly this.
    m_store->setHidden({idOf("Work")});
    FantasticalSeed list;
    QList<QPair<QString, QString>> entries;
    for (const QString &name : calendars)
        entries.append({QStringLiteral("key ") + name, name});
    list.addSet(QStringLiteral("Chosen"), QStringLiteral("C"), entries);
    // Names a calendar that exists but is not selected, so it must have no effect on what is
    // hidden.
    list.addSet(QStringLiteral("Other"), QStringLiteral("O"), {{"k", "Work"}});
    list.setText("SelectedCalendarSet", QStringLiteral("C"));
    QVERIFY(run(list) != QStringLiteral("not written"));
    QCOMPARE(m_store->hidden(), shown.isEmpty() ? QSet<QString>{idOf("Work")} : idsBut(shown));
    // The set is saved either way.
    QCOMPARE(CalendarSets::saved().first().name, QStringLiteral("Chosen"));
}

void tst_FantasticalImport::templatesMerge()
{
    EventTemplate old;
    // Differs from the imported "Standup" in case and a trailing space and still counts as the
    // same template.
    old.title = QStringLiteral("standup ");
    EventTemplate lunch;
    lunch.title = QStringLiteral("Lunch");
    EntryStore::setTemplates({old, lunch});
    QVERIFY(FantasticalSeed::writeTemplates(
        seed(QStringLiteral("Templates.json")),
        {FantasticalSeed::templateEntry(
             FantasticalSeed::ics("Standup", ":20260302T091500", ":20260302T093000")),
         FantasticalSeed::templateEntry(FantasticalSeed::ics("Review", ":20260302T140000", ""))}));
    FantasticalSeed list;
    // Nothing is set in this list, but the import needs a readable one before it looks at the
    // templates.
    QVERIFY(list.write(seed(QStringLiteral("prefs.plist"))));
    const QString report = FantasticalImport::run(*FantasticalImport::source(false), *m_store);
    // The report begins with the templates because the list has no sets.
    QVERIFY(report.startsWith(QStringLiteral("Templates: 2 imported\n")));
    const QList<EventTemplate> saved = EntryStore::templates();
    QStringList titles;
    for (const EventTemplate &t : saved)
        titles.append(t.title);
    // Imported templates come first and take the place of those with the same title; the user's
    // others follow.
    QCOMPARE(titles, (QStringList{"Standup", "Review", "Lunch"}));
    // Start and length are taken from the event: 9:15 to 9:30 gives hour 9, minute 15 and a length
    // of 15 minutes.
    QCOMPARE(saved.at(0).hour, 9);
    QCOMPARE(saved.at(0).minute, 15);
    QCOMPARE(saved.at(0).minutes, 15);
    // Compared as a whole, so a template the import does not know must come through with each
    // field unchanged.
    QCOMPARE(saved.at(2), lunch);
}

void tst_FantasticalImport::defaultCalendar_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("matched");
    // Titles match whatever their case. The report repeats the spelling of the list, "team", while
    // the id stored belongs to "Team".
    QTest::newRow("matched") << "team"
                             << "Default calendar: team" << true;
    QTest::newRow("not here") << "Nowhere"
                              << "Default calendar Nowhere: not on this computer" << false;
}

void tst_FantasticalImport::defaultCalendar()
{
    QFETCH(QString, name);
    QFETCH(QString, line);
    QFETCH(bool, matched);
    // A value that no calendar has as its id, to see whether an unmatched name leaves the earlier
    // choice alone.
    Defaults::standard().setValue(QStringLiteral("entry.defaultCalendar"), QStringLiteral("kept"));
    FantasticalSeed list;
    // The default calendar is given by key; this set is what links the key to a name.
    list.addSet(QStringLiteral("S"), QStringLiteral("S"), {{"kd", name}});
    list.setText("DefaultCalendarID", QStringLiteral("kd"));
    const QStringList lines = run(list).split(QLatin1Char('\n'));
    QCOMPARE(lines.at(1), line);
    QCOMPARE(Defaults::standard().stringValue(QStringLiteral("entry.defaultCalendar")),
             std::optional<QString>(matched ? idOf("Team") : QStringLiteral("kept")));
    // An unmatched name is listed once although the set and the default both name it.
    QCOMPARE(lines.last().startsWith(QStringLiteral("Not on this computer")), !matched);
    if (!matched)
        QCOMPARE(lines.last(),
                 QStringLiteral(
                     "Not on this computer (Fantastical-only subscriptions or renamed calendars): Nowhere"));
}

void tst_FantasticalImport::failedRunChangesNothing()
{
    Defaults &defaults = Defaults::standard();
    // An earlier import's time. If a failed run renewed it, a seed copy written since then would
    // look already imported.
    defaults.setValue(QLatin1String(FantasticalImport::importedKey), 5.0);
    QVERIFY(test::VdirFixture::write(seed(QStringLiteral("import-report.txt")), "old\n"));
    const QList<CalendarSet> sets{{"H", "Home", {}}};
    CalendarSets::setSaved(sets);
    EventTemplate t;
    t.title = QStringLiteral("Lunch");
    EntryStore::setTemplates({t});
    const QString missing = seed(QStringLiteral("missing.plist"));
    const QString expected =
        QStringLiteral("Could not read Fantastical's settings at ") + missing + QLatin1Char('.');
    // Failing to read is reported like a result: the text is returned and stored. The report file,
    // the import time, the sets and the templates stay as they were.
    QCOMPARE(FantasticalImport::run({missing, std::nullopt}, *m_store), expected);
    QCOMPARE(defaults.stringValue(QLatin1String(FantasticalImport::reportKey)), std::optional(expected));
    QCOMPARE(defaults.doubleValue(QLatin1String(FantasticalImport::importedKey)), std::optional<double>(5.0));
    QCOMPARE(test::VdirFixture::read(seed(QStringLiteral("import-report.txt"))), QByteArray("old\n"));
    QCOMPARE(CalendarSets::saved(), sets);
    QCOMPARE(EntryStore::templates(), QList<EventTemplate>{t});
}

void tst_FantasticalImport::missingLibraryIsNamed()
{
    // libplist is opened at the first import; a system without it cannot read the file and says why.
    Defaults &defaults = Defaults::standard();
    const QList<CalendarSet> sets{{"H", "Home", {}}};
    CalendarSets::setSaved(sets);
    FantasticalSeed list;
    list.setWhole("FirstWeekday", 2);
    QVERIFY(list.write(seed(QStringLiteral("prefs.plist"))));
    // Makes loading fail under a name that does not exist; the list itself is good, so the library
    // is the sole reason for the failure.
    OnDemandLibrary::setSonameForTests(OnDemandLibrary::Name::plist, "libtessel-absent.so.0");
    const QString report = FantasticalImport::run(seedSource(), *m_store);
    // Put back before the first comparison, because a failed one leaves the test and the false
    // name would then reach the cases after it.
    OnDemandLibrary::setSonameForTests(OnDemandLibrary::Name::plist, {});
    const QString expected =
        QStringLiteral("Could not read Fantastical's settings at ") + seedSource().preferences +
        QStringLiteral(". The system library libtessel-absent.so.0 could not be loaded (");
    // Compared up to the opening bracket only; what follows is the loader's own message, which
    // differs between systems.
    QVERIFY2(report.startsWith(expected), qPrintable(report));
    QCOMPARE(defaults.stringValue(QLatin1String(FantasticalImport::reportKey)), std::optional(report));
    QCOMPARE(defaults.intValue(QStringLiteral("week.start")), std::nullopt);
    QCOMPARE(CalendarSets::saved(), sets);
    // With the library there, the same file imports.
    QVERIFY(!FantasticalImport::run(seedSource(), *m_store).startsWith(QLatin1String("Could not read")));
    QVERIFY(defaults.intValue(QStringLiteral("week.start")).has_value());
}

void tst_FantasticalImport::seedNoCalendars()
{
    QVERIFY(writeSimpleSeed());
    // Leaves the root folder in place but empty, so that the store loads properly and finds
    // nothing.
    QVERIFY(QDir(EventStore::mainRoot()).removeRecursively());
    QVERIFY(QDir().mkpath(EventStore::mainRoot()));
    // A store of its own, since the one from init has already loaded five calendars.
    CalendarStore empty;
    empty.readAccess();
    // An empty list alone could also mean "not read yet"; loaded() tells the two apart.
    QTRY_VERIFY(empty.loaded());
    QVERIFY(empty.calendars().isEmpty());
    // Without calendars no name could match, so the import waits, both when called directly and
    // through the launch hook. Neither a report nor a setting may appear.
    FantasticalImport::importSeedIfNew(empty);
    TesselCalendarMenu::importFantasticalAtLaunch();
    QCOMPARE(Defaults::standard().stringValue(QLatin1String(FantasticalImport::reportKey)), std::nullopt);
    QCOMPARE(Defaults::standard().intValue(QStringLiteral("week.start")), std::nullopt);
}

void tst_FantasticalImport::seedOncePerChange_data()
{
    QTest::addColumn<bool>("atLaunch");
    // The same rule has to hold on both ways in: with a store at hand, and from the launch hook,
    // which is given none.
    QTest::newRow("store") << false;
    QTest::newRow("launch hook") << true;
}

void tst_FantasticalImport::seedOncePerChange()
{
    QFETCH(bool, atLaunch);
    const auto importSeed = [this, atLaunch] {
        if (atLaunch)
            TesselCalendarMenu::importFantasticalAtLaunch();
        else
            FantasticalImport::importSeedIfNew(*m_store);
    };
    Defaults &defaults = Defaults::standard();
    const QString week = QStringLiteral("week.start");
    QVERIFY(writeSimpleSeed(2));
    importSeed();
    QCOMPARE(defaults.intValue(week), std::optional<qint64>(2));
    QVERIFY(QFile::exists(seed(QStringLiteral("import-report.txt"))));
    // Twice: the second finds the import later than the file.
    defaults.remove(week);
    importSeed();
    // The key was removed before this second call, so its absence shows that nothing was imported
    // again.
    QCOMPARE(defaults.intValue(week), std::nullopt);
    // Touching the list makes it new again.
    QFile list(seed(QStringLiteral("prefs.plist")));
    QVERIFY(list.open(QIODevice::ReadWrite));
    QVERIFY(
        list.setFileTime(QDateTime::currentDateTimeUtc().addSecs(120), QFileDevice::FileModificationTime));
    list.close();
    importSeed();
    QCOMPARE(defaults.intValue(week), std::optional<qint64>(2));
}

void tst_FantasticalImport::liveImportHoldsBackAnOlderSeed()
{
    // The seed says Sunday and the live list Monday, so the stored week start tells which of them
    // was applied last.
    QVERIFY(writeSimpleSeed(1));
    QFile list(seed(QStringLiteral("prefs.plist")));
    QVERIFY(list.open(QIODevice::ReadWrite));
    // An hour back, so that the live import below is the later of the two.
    QVERIFY(
        list.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    list.close();
    FantasticalSeed live;
    live.setWhole("FirstWeekday", 2);
    const QString livePath = QDir::homePath() + QStringLiteral("/live.plist");
    QVERIFY(live.write(livePath));
    // An import from another path also records its time. The seed, being older than that, is then
    // passed over and Monday stays.
    FantasticalImport::run({livePath, std::nullopt}, *m_store);
    FantasticalImport::importSeedIfNew(*m_store);
    QCOMPARE(Defaults::standard().intValue(QStringLiteral("week.start")), std::optional<qint64>(2));
}

void tst_FantasticalImport::missingSubscriptionsByTitle()
{
    // "team" has a foreign address and another case than the calendar Team, yet counts as present;
    // "US Holidays" is here as well. The two left keep their order from the file.
    QVERIFY(FantasticalSeed::writeSubscriptions(seed(QStringLiteral("subscriptions.json")),
                                                {{"Moon", "webcal://example.com/moon.ics"},
                                                 {"team", "webcal://elsewhere.example/other.ics"},
                                                 {"US Holidays", "https://example.com/us.ics"},
                                                 {"Tides", "webcal://example.com/tides.ics"}}));
    QList<QString> titles;
    for (const FantasticalImport::Subscription &s :
         FantasticalImport::missingSubscriptions(m_store->calendars()))
        titles.append(s.title);
    // A title that names a calendar here is not missing, whatever its address.
    QCOMPARE(titles, (QList<QString>{"Moon", "Tides"}));
}

void tst_FantasticalImport::subscribe_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("opened"); // empty: nothing
    // The scheme is exchanged for webcal, and host, path and query are kept, so that the address
    // opens as a subscription and not as a download.
    QTest::newRow("https") << "https://example.com/cal/us.ics?x=1"
                           << "webcal://example.com/cal/us.ics?x=1";
    QTest::newRow("http") << "http://example.com/moon.ics"
                          << "webcal://example.com/moon.ics";
    QTest::newRow("webcal") << "webcal://example.com/tides.ics"
                            << "webcal://example.com/tides.ics";
    QTest::newRow("another scheme") << "ftp://example.com/a.ics"
                                    << "";
    // Schemes are compared exactly: in capitals even a usual one opens nothing.
    QTest::newRow("capital HTTPS") << "HTTPS://example.com/a.ics"
                                   << "";
    // A known scheme is not enough; without a host there is nothing to open.
    QTest::newRow("no host") << "https://"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_FantasticalImport::subscribe()
{
    QFETCH(QString, url);
    QFETCH(QString, opened);
    QList<QUrl> urls;
    // Collects addresses instead of handing them to the desktop. It refers to a local list, so
    // cleanup has to remove it once the test function has ended.
    FantasticalImport::setOpenerForTests([&urls](const QUrl &u) { urls.append(u); });
    FantasticalImport::subscribe({QStringLiteral("Calendar"), url});
    // Compares the whole list, so an address opened twice would fail as well as a wrong one.
    QCOMPARE(urls, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
}

QTEST_MAIN(tst_FantasticalImport)
#include "tst_FantasticalImport.moc"
