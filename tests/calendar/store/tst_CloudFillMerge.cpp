/*
 * Checks how CloudFill lays cloud feed rows over locally fetched events. The merge tests give rows
 * and the time window they cover to set(), then pass local events, calendars, shown ids, a wanted
 * range and a clock value to merge(), and compare the returned list, pending() and behind() with
 * expected values. set() has to come first, because merge() judges against the rows last given.
 * Since the clock is an argument, fifteen minutes of lag need no waiting; the recheck test is the
 * one that runs real timers. init() gives each test a fresh object and resets the static
 * overrides.
 */
#include "calendar/store/CloudFill.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tessel;
using namespace tessel::calendar;

namespace {
const QString annAccount = QStringLiteral("ann@example.com");

// Everything sits on one fixed UTC day, so neither the machine's time zone nor today's date can
// shift a result.
QDateTime at(int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2025, 3, 14), QTime(hour, minute, second), QTimeZone::utc());
}

// Calendars share annAccount as their source unless told otherwise, so lag on two of them adds up
// under one account.
CalendarRef cal(const QString &id, const QString &title, const QString &source = annAccount,
                bool writable = true)
{
    CalendarRef c;
    c.id = id;
    c.title = title;
    c.sourceTitle = source;
    c.readOnly = !writable;
    c.color = QColor::fromRgb(0x112233);
    return c;
}

// The default calendarId is the account address, not the id of a CalendarRef. The calendar is
// therefore found through calendarName, which has to equal a title such as "Work".
CloudFill::Row row(const QString &id, const QString &title, const QDateTime &start,
                   const QString &calendarName = QStringLiteral("Work"),
                   const QString &calendarId = annAccount)
{
    CloudFill::Row r;
    r.id = id;
    r.title = title;
    r.start = start;
    r.end = start.addSecs(1800);
    r.calendarId = calendarId;
    r.calendarName = calendarName;
    return r;
}

// Ids have the form "evt|w/Standup", so an expected list shows at once whether an entry is local
// or came from the feed as "cloud|...".
Occurrence local(const QString &calendarID, const QString &title, const QDateTime &start)
{
    Occurrence o;
    o.id = QStringLiteral("evt|") + calendarID + QLatin1Char('/') + title;
    o.calendarID = calendarID;
    o.title = title;
    o.start = start;
    o.end = start.addSecs(1800);
    return o;
}

QStringList ids(const QList<Occurrence> &list)
{
    QStringList out;
    for (const Occurrence &o : list)
        out.append(o.id);
    return out;
}

CloudFill::AccountList accounts(std::initializer_list<CloudFill::AccountCount> list)
{
    return CloudFill::AccountList(list.begin(), list.end());
}

// The default window, used both for the feed and for the merge range. Tests that need a partial
// overlap or none pass other bounds.
const QDateTime from = at(0);
const QDateTime to = at(23);
} // namespace

class tst_CloudFillMerge : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test calls init() before every test function and every data row, so no rows, lag
        // times or armed rechecks carry over.
        m_home = std::make_unique<test::TempHome>();
        m_fill = std::make_unique<CloudFill>();
        m_fill->set({}, from, to);
        // Both overrides are static and outlive m_fill. calendarPick() relies on this name, and
        // missingRowLagsThenBehind() leaves the second override on, so it has to be switched off
        // again here.
        CloudFill::setFullUserNameForTesting(QStringLiteral("Ann Lee"));
        CloudFill::overrideFixtureCloudBehind(false);
    }
    void cleanup()
    {
        // The fill goes first, so that it never outlives the temporary home it was created under.
        m_fill.reset();
        m_home.reset();
    }
    void missingRowLagsThenBehind();
    void matchWindow_data();
    void matchWindow();
    void countsAddUpPerAccount();
    void caughtUpKeepsOrder();
    void lagReplacesStaleTitles();
    void unshownNeverJudged();
    void emptyAndNonOverlapping();
    void sourcelessCountedByID();
    void droppedLocalEventsNeverReturn();
    void recheckArmedOnce();
    void fixtureBehind();
    void setTwice();
    void origin();
    void calendarPick();
    void cloudOccurrence();

private:
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<CloudFill> m_fill;
    // Work and Home have the same source, so they are two calendars of one account.
    const QList<CalendarRef> m_cals{cal("w", "Work"), cal("h", "Home")};
    const QSet<QString> m_shown{"w", "h"};
};

void tst_CloudFillMerge::missingRowLagsThenBehind()
{
    // Lunch has no local counterpart and Standup has one, so exactly one row is pending.
    m_fill->set({row("r1", "Lunch", at(12)), row("r2", "Standup", at(9))}, from, to);
    const QList<Occurrence> fetched{local("w", "Standup", at(9)), local("h", "Gym", at(18))};
    const QList<Occurrence> merged = m_fill->merge(fetched, m_cals, m_shown, from, to, at(8)).toList();
    // One missing row switches Work to the feed's version: even the matched Standup comes back as
    // cloud|w/r2. Gym stays local, although Home belongs to the same account, because no row of
    // Home is missing. The result is ordered by start: 9, 12, 18.
    QCOMPARE(ids(merged), (QStringList{"cloud|w/r2@" + QString::number(wholeT(at(9))),
                                       "cloud|w/r1@" + QString::number(wholeT(at(12))), "evt|h/Gym"}));
    QCOMPARE(m_fill->pending(), accounts({{annAccount, 1}}));
    QVERIFY(m_fill->behind().isEmpty());
    (void)m_fill->merge(fetched, m_cals, m_shown, from, to, at(8).addSecs(899));
    // Lag was first seen at 08:00. After 899 s it is still only pending; at 900 s, the bound
    // included, the account counts as behind.
    QVERIFY(m_fill->behind().isEmpty());
    (void)m_fill->merge(fetched, m_cals, m_shown, from, to, at(8).addSecs(900));
    QCOMPARE(m_fill->behind(), accounts({{annAccount, 1}}));
    // Caught up: the account forgets when it fell behind.
    (void)m_fill->merge(fetched + QList<Occurrence>{local("w", "Lunch", at(12))}, m_cals, m_shown, from, to,
                        at(8).addSecs(901));
    QVERIFY(m_fill->pending().isEmpty());
    QVERIFY(m_fill->behind().isEmpty());
    (void)m_fill->merge(fetched, m_cals, m_shown, from, to, at(9));
    // 09:00 is 3600 s after the first lag, far past the 900 s limit. Behind stays empty only
    // because catching up at 08:15:01 cleared the old start time, so the count begins anew here.
    QVERIFY(m_fill->behind().isEmpty());

    // With the override on, the very first merge reports the account as behind, without the 900 s
    // wait. A new object is used so that no earlier lag time can explain the result.
    CloudFill::overrideFixtureCloudBehind(true);
    CloudFill fresh;
    fresh.set({row("r1", "Lunch", at(12))}, from, to);
    (void)fresh.merge({}, m_cals, m_shown, from, to, at(8));
    QCOMPARE(fresh.behind(), accounts({{annAccount, 1}}));
}

void tst_CloudFillMerge::matchWindow_data()
{
    QTest::addColumn<QDateTime>("rowStart");
    QTest::addColumn<bool>("matched");
    // The local event starts at 09:00:30. A row at 09:01:50 is 80 s later and matches, one at
    // 09:02:00 is 90 s later and does not, so the limit itself is excluded. The 08:59:01 row shows
    // that the window reaches backwards too.
    QTest::addRow("80 s apart") << at(9, 1, 50) << true;
    QTest::addRow("90 s apart") << at(9, 2, 0) << false;
    QTest::addRow("89 s before") << at(8, 59, 1) << true;
}

void tst_CloudFillMerge::matchWindow()
{
    QFETCH(QDateTime, rowStart);
    QFETCH(bool, matched);
    // The titles differ in case and in the "!", so a match also depends on both being ignored.
    m_fill->set({row("r1", "team SYNC", rowStart)}, from, to);
    (void)m_fill->merge({local("w", "Team sync!", at(9, 0, 30))}, m_cals, m_shown, from, to, at(8));
    QCOMPARE(m_fill->pending().isEmpty(), matched);
}

void tst_CloudFillMerge::countsAddUpPerAccount()
{
    QList<CalendarRef> cals = m_cals;
    cals.append(cal("o", "Other", QStringLiteral("bo@example.com")));
    m_fill->set({row("r1", "A", at(9)), row("r2", "B", at(10), "Home"),
                 row("r3", "C", at(11), "Other", "bo@example.com")},
                from, to);
    (void)m_fill->merge({}, cals, {"w", "h", "o"}, from, to, at(8));
    // The count is per source, not per calendar: one row on Work and one on Home make 2 for the
    // first account, while Other adds 1 to its own.
    QCOMPARE(m_fill->pending(), accounts({{annAccount, 2}, {"bo@example.com", 1}}));
}

void tst_CloudFillMerge::caughtUpKeepsOrder()
{
    m_fill->set({row("r1", "Standup", at(9))}, from, to);
    // The list is deliberately out of time order (18, 9, 7). With nothing missing, merge() has to
    // hand it back as it came, unsorted. "Local only" has no row, which neither removes it nor
    // counts as lag.
    const QList<Occurrence> fetched{local("h", "Gym", at(18)), local("w", "Standup", at(9)),
                                    local("w", "Local only", at(7))};
    QCOMPARE(m_fill->merge(fetched, m_cals, m_shown, from, to, at(8)), fetched);
    QVERIFY(m_fill->pending().isEmpty());
    QVERIFY(m_fill->behind().isEmpty());
}

void tst_CloudFillMerge::lagReplacesStaleTitles()
{
    // The feed covers 6 to 20 while the merge asks for 0 to 23, so only 6 to 20 can be judged.
    const QDateTime windowFrom = at(6), windowTo = at(20);
    m_fill->set({row("r1", "Budget review (moved)", at(10)), row("r2", "New one", at(15))}, windowFrom,
                windowTo);
    const QList<Occurrence> fetched{local("w", "Budget review", at(10)), local("w", "Early", at(2)),
                                    local("h", "Gym", at(11))};
    const QList<Occurrence> merged = m_fill->merge(fetched, m_cals, m_shown, from, to, at(8)).toList();
    QStringList titles;
    for (const Occurrence &o : merged)
        titles.append(o.title);
    // Outside the common window the local event stays; inside, only the feed's version shows.
    QCOMPARE(titles, (QStringList{"Early", "Budget review (moved)", "Gym", "New one"}));
    // The changed title counts as missing just like the new event: same start, but the names do
    // not match, which makes 2.
    QCOMPARE(m_fill->pending(), accounts({{annAccount, 2}}));
}

void tst_CloudFillMerge::unshownNeverJudged()
{
    m_fill->set({row("r1", "Lunch", at(12), "Home")}, from, to);
    const QList<Occurrence> fetched{local("w", "Standup", at(9))};
    // Home is not in the shown set, so its missing Lunch is neither added nor counted.
    QCOMPARE(m_fill->merge(fetched, m_cals, {"w"}, from, to, at(8)), fetched);
    QVERIFY(m_fill->pending().isEmpty());
    // A row whose calendar cannot be picked is ignored.
    m_fill->set({row("r1", "Lunch", at(12), "Nowhere", "team@group.example.com")}, from, to);
    QCOMPARE(m_fill->merge(fetched, m_cals, m_shown, from, to, at(8)), fetched);
    QVERIFY(m_fill->pending().isEmpty());
}

void tst_CloudFillMerge::emptyAndNonOverlapping()
{
    m_fill->set({row("r1", "Lunch", at(12))}, from, to);
    (void)m_fill->merge({}, m_cals, m_shown, from, to, at(8));
    // Makes sure there is a lag to clear; otherwise the empty checks below would pass without
    // proving anything.
    QVERIFY(!m_fill->pending().isEmpty());
    QSignalSpy behindSpy(m_fill.get(), &CloudFill::behindChanged);
    const QList<Occurrence> fetched{local("w", "Standup", at(9))};
    // The range asked for starts a day after the feed's window ends. With no common time there is
    // nothing to compare, so the local list passes through and the earlier lag is dropped.
    QCOMPARE(m_fill->merge(fetched, m_cals, m_shown, to.addDays(1), to.addDays(2), at(8)), fetched);
    QVERIFY(m_fill->pending().isEmpty());
    QVERIFY(m_fill->behind().isEmpty());
    QCOMPARE(behindSpy.count(), 1); // assigned on every merge, even when equal
    m_fill->set({}, from, to);
    // An empty feed does not mean that local events were deleted: they all stay.
    QCOMPARE(m_fill->merge(fetched, m_cals, m_shown, from, to, at(8)), fetched);
    QVERIFY(m_fill->pending().isEmpty());
}

void tst_CloudFillMerge::sourcelessCountedByID()
{
    const QList<CalendarRef> cals{cal("loose", "Loose", QString())};
    m_fill->set({row("r1", "Lunch", at(12), "Loose", "x@group.example.com")}, from, to);
    (void)m_fill->merge({}, cals, {"loose"}, from, to, at(8));
    // A calendar without a source title has no account to count under, so its own id becomes the
    // key. The row's group address is not used.
    QCOMPARE(m_fill->pending(), accounts({{"loose", 1}}));
}

void tst_CloudFillMerge::droppedLocalEventsNeverReturn()
{
    // Hidden "Secret", a working-location "Office" and a copy "Dup" folded into Home were dropped by
    // the fetch; the feed still has them on Work. "Lunch" is missing for real.
    const QList<Occurrence> unfiltered{local("w", "Secret", at(9)), local("w", "Office", at(0)),
                                       local("w", "Dup", at(13)), local("h", "Dup", at(13))};
    const QList<Occurrence> kept{local("h", "Dup", at(13))};
    m_fill->set({row("r1", "Secret", at(9)), row("r2", "Office", at(0)), row("r3", "Dup", at(13))}, from, to);
    // The last argument is the list before filtering. Rows are matched against it, so all three
    // count as present although kept has only the Home copy of Dup. Matched against kept alone,
    // they would look missing and come back.
    QCOMPARE(m_fill->merge(kept, m_cals, m_shown, from, to, at(8), unfiltered), kept);
    QVERIFY(m_fill->pending().isEmpty());

    m_fill->set({row("r1", "Secret", at(9)), row("r2", "Office", at(0)), row("r3", "Dup", at(13)),
                 row("r4", "Lunch", at(12))},
                from, to);
    const QList<Occurrence> merged =
        m_fill->merge(kept, m_cals, m_shown, from, to, at(8), unfiltered).toList();
    // Lunch makes Work lag, so its local events are replaced by feed rows. Even then r1 to r3 stay
    // out, since their local versions were dropped on purpose; only r4 is added, ahead of Dup at
    // 13.
    QCOMPARE(ids(merged), (QStringList{"cloud|w/r4@" + QString::number(wholeT(at(12))), "evt|h/Dup"}));
    QCOMPARE(m_fill->pending(), accounts({{annAccount, 1}}));
}

void tst_CloudFillMerge::recheckArmedOnce()
{
    // Shortened so that the real timer fires within the test.
    m_fill->setRecheckMs(100);
    QSignalSpy generations(m_fill.get(), &CloudFill::generationChanged);
    m_fill->set({row("r1", "Lunch", at(12))}, from, to);
    QCOMPARE(generations.count(), 1);
    (void)m_fill->merge({}, m_cals, m_shown, from, to, at(8));
    QVERIFY(m_fill->recheckArmed());
    // A second account starting to lag while armed arms nothing more.
    QList<CalendarRef> cals = m_cals;
    cals.append(cal("o", "Other", QStringLiteral("bo@example.com")));
    m_fill->set({row("r1", "Lunch", at(12)), row("r2", "Talk", at(14), "Other", "bo@example.com")}, from, to);
    (void)m_fill->merge({}, cals, {"w", "h", "o"}, from, to, at(8, 1));
    // Two calls to set() account for 2 generations and the one recheck for the third.
    QTRY_COMPARE(generations.count(), 3);
    QVERIFY(!m_fill->recheckArmed());
    // 250 ms is more than two recheck intervals with the event loop running, so a second timer, or
    // one that armed itself again, would show up as a fourth generation.
    QTest::qWait(250);
    QCOMPARE(generations.count(), 3);

    // A recheck that comes due after the object is gone does nothing: it was armed, its time passes
    // with the object deleted, and nothing reaches the dead object (a crash or a signal would).
    auto doomed = std::make_unique<CloudFill>();
    constexpr int doomedRecheckMs = 50;
    doomed->setRecheckMs(doomedRecheckMs);
    doomed->set({row("r1", "Lunch", at(12))}, from, to);
    (void)doomed->merge({}, m_cals, m_shown, from, to, at(8));
    QVERIFY(doomed->recheckArmed());
    int doomedGenerations = 0;
    // Connected after set(), so the counter starts at 0 and does not include the change made by
    // that call.
    connect(doomed.get(), &CloudFill::generationChanged, this, [&doomedGenerations] { ++doomedGenerations; });
    doomed.reset();
    bool due = false;
    // Waits 100 ms, twice the recheck time, on a timer that belongs to the test object and so
    // still fires after the deletion.
    QTimer::singleShot(2 * doomedRecheckMs, this, [&due] { due = true; });
    QTRY_VERIFY(due);
    QCOMPARE(doomedGenerations, 0);
}

void tst_CloudFillMerge::fixtureBehind()
{
    m_fill->set({row("r1", "Lunch", at(12))}, from, to);
    // This account has no rows and no calendar, so the value can only come from the override.
    const CloudFill::AccountList forced = accounts({{"z@example.com", 4}});
    const qint64 g = m_fill->generation();
    m_fill->setFixtureBehind(forced);
    QCOMPARE(m_fill->generation(), g + 1);
    const QList<Occurrence> fetched{local("h", "Gym", at(18))};
    // While the override is set, merge() leaves the list alone: the missing Lunch is neither added
    // nor pending, and behind() reports the forced list.
    QCOMPARE(m_fill->merge(fetched, m_cals, m_shown, from, to, at(8)), fetched);
    QCOMPARE(m_fill->behind(), forced);
    QVERIFY(m_fill->pending().isEmpty());
    m_fill->setFixtureBehind(std::nullopt);
    QVERIFY(m_fill->behind().isEmpty());
    // With the override gone, normal judging is back: Lunch from the feed plus Gym make 2.
    QCOMPARE(m_fill->merge(fetched, m_cals, m_shown, from, to, at(8)).size(), 2);
}

void tst_CloudFillMerge::setTwice()
{
    QSignalSpy generations(m_fill.get(), &CloudFill::generationChanged);
    QSignalSpy rows(m_fill.get(), &CloudFill::rowsChanged);
    const QList<CloudFill::Row> list{row("r1", "Lunch", at(12))};
    m_fill->set(list, from, to);
    m_fill->set(list, from, to);
    // Equal rows with an equal window are no change, so the second call emits neither signal.
    QCOMPARE(generations.count(), 1);
    QCOMPARE(rows.count(), 1);
    m_fill->set(list, from, to.addDays(1));
    // A new window alone changes what merge() can judge, so the generation moves on, but the rows
    // are the same and rowsChanged stays quiet.
    QCOMPARE(generations.count(), 2);
    QCOMPARE(rows.count(), 1);
}

void tst_CloudFillMerge::origin()
{
    // r0 has the same start and comes first, so finding r1 proves that the title is compared as
    // well.
    m_fill->set({row("r0", "Other", at(10)), row("r1", "Budget review", at(10))}, from, to);
    const QString asked = QStringLiteral("  BUDGET   REVIEW ");
    // Case, outer blanks and repeated inner blanks are ignored. The start may be off by 59 s
    // either way; at 60 s nothing is found. This is tighter than the 90 s that merge() allows.
    QCOMPARE(m_fill->origin(asked, at(10, 0, 59)).value_or(CloudFill::Row{}).id, QStringLiteral("r1"));
    QCOMPARE(m_fill->origin(asked, at(9, 59, 1)).value_or(CloudFill::Row{}).id, QStringLiteral("r1"));
    QCOMPARE(m_fill->origin(asked, at(10, 1, 0)), std::nullopt);
}

void tst_CloudFillMerge::calendarPick()
{
    // Each entry stands for one step of the choice: a title equal to the account address, a
    // read-only calendar, the user's full name, a plain one, and one from a different source.
    const QList<CalendarRef> cals{cal("addr", annAccount), cal("ro", "Read only", annAccount, false),
                                  cal("named", "Ann Lee"), cal("plain", "Plain"),
                                  cal("else", "Work", QStringLiteral("other@example.com"))};
    const auto pick = [&](const QString &calendarName, const QString &calendarId,
                          const QList<CalendarRef> &in) {
        const auto c = CloudFill::calendar(row("r", "T", at(9), calendarName, calendarId), in);
        // An empty string stands for "no calendar" in the checks below.
        return c ? c->id : QString();
    };
    QCOMPARE(pick("Plain", annAccount, cals), QStringLiteral("plain"));
    QCOMPARE(pick("Unknown", annAccount, cals), QStringLiteral("named")); // the user's full name
    // The list is now addr, ro, plain. addr is writable and comes first, yet it is passed over
    // because its title is just the account address; ro cannot be written to, which leaves plain.
    QCOMPARE(pick("Unknown", annAccount, cals.mid(0, 2) + cals.mid(3, 1)),
             QStringLiteral("plain")); // first writable
    // A group address matches no source here, so the name alone decides, across all sources.
    QCOMPARE(pick("Work", QStringLiteral("team@group.example.com"), cals), QStringLiteral("else"));
    // Only addr and else are left. The title match wins even though it lies under another source,
    // ahead of falling back to addr.
    QCOMPARE(pick("Work", QStringLiteral("  ANN@example.com "), cals.mid(0, 1) + cals.mid(4)),
             QStringLiteral("else"));
    // With neither a usable name nor a known address there is no guess: the row gets no calendar.
    QCOMPARE(pick("", QStringLiteral("team@import.example.com"), cals), QString());
}

void tst_CloudFillMerge::cloudOccurrence()
{
    CloudFill::Row r = row("r9", "", at(9));
    r.attendees = {"Ann@Example.com", "Bo"};
    r.selfResponse = QStringLiteral("needsAction");
    r.location = QStringLiteral("Room 4");
    r.notes = QStringLiteral("Bring Slides");
    const CalendarRef c = cal("w", "Work");
    Occurrence o = CloudFill::occurrence(r, c);
    // The id joins calendar, row id and start, so the same row id at another start gives a
    // different occurrence.
    QCOMPARE(o.id, "cloud|w/r9@" + QString::number(wholeT(at(9))));
    QCOMPARE(o.title, QStringLiteral("New Event"));
    QCOMPARE(o.eventID, QString());
    // Two attendees give 3 guests: one more is added to the list. The last check shows that this
    // extra one is not added when the list is empty.
    QCOMPARE(o.guests, 3);
    QVERIFY(o.hasAttendees);
    QCOMPARE(o.people, (QStringList{"ann@example.com", "bo"}));
    QVERIFY(o.pending);
    QVERIFY(!o.declined && !o.tentative);
    QCOMPARE(o.colorHex, 0x112233u);
    // The search text is lower case and runs title, location, calendar title, notes, people. It
    // holds the placeholder title, so an untitled event can be found by what is displayed.
    QCOMPARE(o.haystack, QStringLiteral("new event room 4 work bring slides ann@example.com bo"));
    r.selfResponse = QStringLiteral("declined");
    QVERIFY(CloudFill::occurrence(r, c).declined);
    r.selfResponse = QStringLiteral("accepted");
    o = CloudFill::occurrence(r, c);
    // The occurrence is built anew from the row, so an accepted reply leaves none of the three
    // flags set.
    QVERIFY(!o.declined && !o.tentative && !o.pending);
    r.attendees.clear();
    QCOMPARE(CloudFill::occurrence(r, c).guests, 0);
}

// The guiless main still creates an application object, which the recheck timers need for their
// event loop. The .moc include has to follow because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_CloudFillMerge)
#include "tst_CloudFillMerge.moc"
