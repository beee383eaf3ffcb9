/*
 * Checks the filters that thin out a list of occurrences: folding identical copies from several
 * calendars into one, dropping all-day working-location markers and dropping events the user has
 * hidden. The filters take their settings from Defaults, and folding also notes in FoldedCopies
 * which copies it removed. That state is shared across the process, so init() and cleanup() renew
 * it around each test and each data row.
 */
#include "calendar/rules/CombineIdentical.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/rules/WorkingLocation.h"
#include "calendar/store/FixtureCalendar.h"
#include "calendar/understanding/FoldedCopies.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QTest>
#include <QTimeZone>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Times are seconds passed through dateFromT(). Neither id contains the time, so two calls with
// the same title and calendar but other times give two instances of one event. The calendar title
// is the id in upper case, which keeps the two apart in a failure.
Occurrence copy(const QString &title, const QString &calendar, double startT = 0, double endT = 3600,
                bool allDay = false)
{
    Occurrence o;
    o.title = title;
    o.calendarID = calendar;
    o.calendarTitle = calendar.toUpper();
    o.id = QStringLiteral("evt|") + calendar + QLatin1Char('/') + title;
    o.eventID = calendar + QLatin1Char(':') + title;
    o.start = dateFromT(startT);
    o.end = dateFromT(endT);
    o.isAllDay = allDay;
    return o;
}

// Keeps the list order, so one comparison shows both which copy survived and where it stands.
QStringList calendarsOf(const QList<Occurrence> &list)
{
    QStringList out;
    for (const Occurrence &o : list)
        out << o.calendarID;
    return out;
}
} // namespace

class tst_EventFilters : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void copyKeys_data();
    void copyKeys();
    void foldingPreference_data();
    void foldingPreference();
    void foldingSwitch();
    void foldedCopiesGoWithTheirList();
    void workingLocation_data();
    void workingLocation();
    void hiddenEvents();
    void hiddenEventsInFixtureMode();

private:
    // Qt Test uses one object for all slots, so the home is held by pointer and replaced for each
    // run.
    std::unique_ptr<test::TempHome> m_home;
};

// Clearing the folds matters because the tests reuse the same titles and calendars, and notes from
// an earlier row would match the ids of the next.
void tst_EventFilters::init()
{
    m_home = std::make_unique<test::TempHome>();
    FoldedCopies::clear();
}

// Also runs after a failed test. A check that fails while the fixture override is on would
// otherwise leave it on for the tests that follow.
void tst_EventFilters::cleanup()
{
    FixtureCalendar::overrideOn(std::nullopt);
    m_home.reset();
}

// In each row the two copies are on different calendars, so the calendar itself never keeps them
// apart.
void tst_EventFilters::copyKeys_data()
{
    QTest::addColumn<Occurrence>("a");
    QTest::addColumn<Occurrence>("b");
    QTest::addColumn<bool>("fold");
    QTest::addRow("case and trailing spaces fold") << copy("Standup", "a") << copy("STANDUP \t", "b") << true;
    // Only spaces and tabs are trimmed from the title, so the line break stays in the key and
    // makes it a different one.
    QTest::addRow("a trailing line break does not fold")
        << copy("Standup", "a") << copy("Standup\n", "b") << false;
    // Times are cut to whole seconds, not rounded: 10.2 and 10.9 both give 10, and 20.1 and 20.7
    // both give 20. Rounding would give 10 and 11 and keep the copies apart.
    QTest::addRow("fractions within one second fold")
        << copy("X", "a", 10.2, 20.1) << copy("X", "b", 10.9, 20.7) << true;
    QTest::addRow("all-day and timed never fold")
        << copy("X", "a", 0, 86400, true) << copy("X", "b", 0, 86400) << false;
    QTest::addRow("other end does not fold") << copy("X", "a", 0, 60) << copy("X", "b", 0, 61) << false;
}

void tst_EventFilters::copyKeys()
{
    QFETCH(Occurrence, a);
    QFETCH(Occurrence, b);
    QFETCH(bool, fold);
    QCOMPARE(CombineIdentical::apply({a, b}, QString()).size(), fold ? 1 : 2);
    // The key is the trimmed lower-case title, start and end in whole seconds and the all-day
    // flag, joined by bars.
    QCOMPARE(CombineIdentical::copyKey(copy(" Abc", "x", 0, 60)), QStringLiteral("abc|0|60|false"));
}

// The preference is optional because an unset one and an empty one are stored differently, though
// both have to give the same result.
void tst_EventFilters::foldingPreference_data()
{
    QTest::addColumn<std::optional<QString>>("preferred");
    QTest::addColumn<bool>("firstPending");
    QTest::addColumn<QStringList>("result");
    // Input: X on a, Y on b, X on c (X folds; Y between them keeps its place).
    QTest::addRow("no preference: the first copy wins")
        << std::optional<QString>() << false << QStringList{"a", "b"};
    // The copy on c replaces the pending one on a and takes over its place, so c comes before b
    // although it was last in the input.
    QTest::addRow("no preference: a pending first copy loses to an answered one")
        << std::optional<QString>() << true << QStringList{"c", "b"};
    QTest::addRow("the preferred calendar wins from later in the list, in the earlier place")
        << std::optional<QString>("c") << false << QStringList{"c", "b"};
    // The preference is weighed before the pending flag, so the answered copy on c loses.
    QTest::addRow("the preferred calendar keeps its copy even when pending")
        << std::optional<QString>("a") << true << QStringList{"a", "b"};
    QTest::addRow("the empty preference (automatic) matches nothing")
        << std::optional<QString>("") << false << QStringList{"a", "b"};
}

void tst_EventFilters::foldingPreference()
{
    QFETCH(std::optional<QString>, preferred);
    QFETCH(bool, firstPending);
    QFETCH(QStringList, result);
    Occurrence a = copy("X", "a");
    a.pending = firstPending;
    const QList<Occurrence> input{a, copy("Y", "b"), copy("X", "c")};
    // apply() without a second argument reads the preference from this setting. In the rows
    // without one the key is never written.
    if (preferred) Defaults::standard().setValue(QStringLiteral("entry.defaultCalendar"), *preferred);
    const QList<Occurrence> out = CombineIdentical::apply(input);
    QCOMPARE(calendarsOf(out), result);
    const QString kept = out[0].id;
    // X is at 0 and 2 in the input and Y at 1. Whichever X was kept, the other one has to be noted
    // as its folded copy.
    const QString gone = kept == a.id ? input[2].id : a.id;
    QCOMPARE(FoldedCopies::copies(kept).size(), 1);
    QCOMPARE(FoldedCopies::copies(kept)[0].id, gone);
    // Folding again notes nothing new.
    (void)CombineIdentical::apply(input);
    QCOMPARE(FoldedCopies::copies(kept).size(), 1);
}

void tst_EventFilters::foldingSwitch()
{
    const QList<Occurrence> input{copy("X", "a"), copy("X", "b")};
    // With nothing stored, folding is on.
    QVERIFY(CombineIdentical::on());
    Defaults::standard().setValue(CombineIdentical::key(), QStringLiteral("no")); // not a boolean: on
    QVERIFY(CombineIdentical::on());
    Defaults::standard().setValue(CombineIdentical::key(), false);
    // Switched off, the list comes back unchanged and no copies are noted.
    QCOMPARE(CombineIdentical::apply(input, QString()), input);
    QVERIFY(FoldedCopies::copies(input[0].id).isEmpty());
}

void tst_EventFilters::foldedCopiesGoWithTheirList()
{
    // A shared list's folds stay noted while a list holds the occurrence they were folded into, and
    // go once the next list is folded after the last such list went: pages read and left leave no
    // notes behind.
    const auto fold = [](const OccurrenceList &list) {
        // One key for each occurrence, in list order, as applyKeyed() pairs them by position.
        QStringList keys;
        for (const Occurrence &o : list)
            keys.append(CombineIdentical::copyKey(o));
        return CombineIdentical::applyKeyed(list, keys, {});
    };
    // Held by pointer so that the test decides when each list goes away.
    auto page = std::make_unique<OccurrenceList>(OccurrenceList{copy("X", "a"), copy("X", "b")});
    auto shown = std::make_unique<OccurrenceList>(fold(*page));
    QCOMPARE(calendarsOf(shown->toList()), QStringList{"a"});
    QCOMPARE(FoldedCopies::copies(copy("X", "a").id).size(), 1);
    const OccurrenceList other{copy("Y", "a"), copy("Y", "b")};
    (void)fold(other);
    // Still held by the shown list: still noted.
    QCOMPARE(FoldedCopies::copies(copy("X", "a").id).size(), 1);
    // Both lists hold X on calendar a, the occurrence the other was folded into, so both have to
    // go before the note may be dropped.
    page.reset();
    shown.reset();
    (void)fold(other);
    QVERIFY(FoldedCopies::copies(copy("X", "a").id).isEmpty());
    // This list has been folded twice by now, and its copy is still noted once.
    QCOMPARE(FoldedCopies::copies(copy("Y", "a").id).size(), 1);
}

void tst_EventFilters::workingLocation_data()
{
    QTest::addColumn<Occurrence>("o");
    QTest::addColumn<bool>("marker");
    // An all-day entry without place or attendees, which is what a marker has to be; the rows then
    // break one condition at a time.
    const auto marker = [](const QString &title) { return copy(title, "a", 0, 86400, true); };
    QTest::addRow("Home") << marker("Home") << true;
    // A line break around the title is trimmed away, unlike one in the place further down.
    QTest::addRow("Working From Home, with spaces and a line break around")
        << marker("  Working From Home\n") << true;
    QTest::addRow("WFH") << marker("WFH") << true;
    QTest::addRow("in the office") << marker("in the office") << true;
    // The whole title has to match, so a title that merely begins with "Home" is an ordinary
    // event.
    QTest::addRow("Homework is not a marker") << marker("Homework") << false;
    Occurrence withPlace = marker("Office");
    withPlace.location = QStringLiteral("Floor 3");
    QTest::addRow("with a place") << withPlace << false;
    Occurrence blankPlace = marker("Office");
    blankPlace.location = QStringLiteral(" \t ");
    QTest::addRow("a place of spaces counts as none") << blankPlace << true;
    Occurrence breakPlace = marker("Office");
    breakPlace.location = QStringLiteral("\n");
    QTest::addRow("a place holding a line break is a place") << breakPlace << false;
    Occurrence guest = marker("Office");
    guest.hasAttendees = true;
    QTest::addRow("with an attendee") << guest << false;
    QTest::addRow("timed") << copy("Office", "a") << false;
}

void tst_EventFilters::workingLocation()
{
    QFETCH(Occurrence, o);
    QFETCH(bool, marker);
    QCOMPARE(WorkingLocation::matches(o), marker);
    QCOMPARE(HiddenEvents::drop({o}).size(), marker ? 0 : 1);
    // This setting shows markers, so from here drop() keeps the entry whether it is a marker or
    // not.
    Defaults::standard().setValue(WorkingLocation::key(), true);
    QCOMPARE(HiddenEvents::drop({o}).size(), 1);
}

void tst_EventFilters::hiddenEvents()
{
    const Occurrence one = copy("One", "a");
    // The same event two hours later: the event id equals that of the first, only the times
    // differ.
    Occurrence oneAgain = copy("One", "a", 7200, 9000);
    const Occurrence two = copy("Two", "a");
    Defaults::standard().setValue(WorkingLocation::key(), true);
    const QList<Occurrence> input{one, two, oneAgain};
    QCOMPARE(HiddenEvents::drop(input), input); // nothing hidden, markers shown: unchanged
    // Hiding the same event again replaces the stored title and adds no second entry. An empty
    // event id is ignored.
    HiddenEvents::hide(one.eventID, QStringLiteral("Old title"));
    HiddenEvents::hide(one.eventID, QStringLiteral("One"));
    HiddenEvents::hide(QString(), QStringLiteral("ignored"));
    QCOMPARE(HiddenEvents::all(), (QHash<QString, QString>{{one.eventID, "One"}}));
    QCOMPARE(HiddenEvents::drop(input), QList<Occurrence>{two}); // every instance of the event goes
    // A set passed in is used instead of the stored one. Only Two is hidden here, so both
    // instances of One remain; adding the stored id as well would have left nothing.
    QCOMPARE(HiddenEvents::drop(input, QSet<QString>{two.eventID}).size(), 2);
    // Showing an event that is not hidden leaves the others as they are.
    HiddenEvents::show(QStringLiteral("not hidden"));
    QCOMPARE(HiddenEvents::all().size(), 1);
    HiddenEvents::show(one.eventID);
    QVERIFY(HiddenEvents::all().isEmpty());
    Defaults::standard().setValue(QStringLiteral("hidden.events"), QVariantMap{{"x", 1}});
    QVERIFY(HiddenEvents::all().isEmpty()); // the wrong type reads as empty
    HiddenEvents::hide(one.eventID, QStringLiteral("One"));
    QCOMPARE(HiddenEvents::all().size(), 1); // and is replaced at the next write
}

// Fixture mode stores hidden events under a key of its own, so what is hidden there does not show
// up in the normal list, nor does the normal key get written.
void tst_EventFilters::hiddenEventsInFixtureMode()
{
    FixtureCalendar::overrideOn(true);
    HiddenEvents::hide(QStringLiteral("fixture-Gym"), QStringLiteral("TEST Gym"));
    QVERIFY(Defaults::standard().contains(QStringLiteral("hidden.events.qa")));
    QVERIFY(!Defaults::standard().contains(QStringLiteral("hidden.events")));
    QCOMPARE(HiddenEvents::key(), QStringLiteral("hidden.events.qa"));
    FixtureCalendar::overrideOn(false);
    QVERIFY(HiddenEvents::all().isEmpty());
}

QTEST_GUILESS_MAIN(tst_EventFilters)
#include "tst_EventFilters.moc"
