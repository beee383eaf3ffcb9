/*
 * Drives the meeting notification planner against a faked notification centre, a faked web service
 * and a fixed clock. Calendar files written by a case are read by a refresh and turned into plan
 * items, which end as requests in the centre; other cases hand a plan straight to `apply` or build
 * one request from an item. What was added, what is pending and which removals were made are then
 * read back from the fake. Stored defaults, the process time zone and the usage record are shared
 * state, so the world has to be built before the planner and the usage list is compared from a
 * remembered length.
 */
#include "calendar/alerts/AlertsWorld.h"
#include "calendar/alerts/EventAdapter.h"
#include "calendar/alerts/MeetingAlerts.h"
#include "calendar/alerts/NotificationRouter.h"
#include "calendar/shell/WindowTestWorld.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"
#include "support/FakeNotificationCenter.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::AlertsZone;
using tessel::test::FakeNotificationCenter;
using tessel::test::FakeReply;
using tessel::test::WindowWorld;

namespace {
const QString alertsHandledPath = QStringLiteral("/api/calendar/alerts/handled");

// Wednesday 17 June 2026, 8:00 in New York: the world's clock in every case.
QDateTime alertsNow()
{
    // The system zone is looked up on each call, so a case that depends on New York time has to
    // hold an AlertsZone first. Cases that compare only differences between times work in any
    // zone.
    return QDateTime(QDate(2026, 6, 17), QTime(8, 0), QTimeZone::systemTimeZone());
}

// Builds the event lines for a half-hour meeting, with both times written in UTC. A start of 9:00
// in New York on 17 June becomes 20260617T130000Z and the end 20260617T133000Z.
QByteArray alertsMeetingLines(const QString &uid, const QString &title, const QDateTime &start,
                              int guests = 1)
{
    QByteArray lines =
        "UID:" + uid.toUtf8() + "\nDTSTAMP:20260101T000000Z\nSUMMARY:" + title.toUtf8() +
        "\nDTSTART:" + start.toUTC().toString(QStringLiteral("yyyyMMddTHHmmss")).toUtf8() +
        "Z\nDTEND:" + start.addSecs(1800).toUTC().toString(QStringLiteral("yyyyMMddTHHmmss")).toUtf8() +
        "Z\n";
    // With no guests not even the fixed first attendee is written, so the event has no ATTENDEE
    // line at all. With the default of one guest there are two lines, the fixed attendee and
    // guest0.
    if (guests > 0) lines += "ATTENDEE;PARTSTAT=ACCEPTED:mailto:ann.lee@example.com\n";
    for (int i = 0; i < guests; ++i)
        lines += "ATTENDEE;PARTSTAT=ACCEPTED:mailto:guest" + QByteArray::number(i) + "@example.com\n";
    return lines;
}

// A plan item of its own, `n` minutes after the world's clock.
AlertPlanItem alertsItem(int n, bool full = false)
{
    AlertPlanItem item;
    // The key joins a number and the start text, so items with different `n` have different keys.
    // For n = 10 the item fires at 8:10 and starts at 8:12, the same two minutes as the planner's
    // default lead.
    item.key =
        QStringLiteral("evt-%1|%2").arg(n).arg(EventAdapter::dateText(alertsNow().addSecs(n * 60 + 120)));
    item.title = QStringLiteral("Meeting %1").arg(n);
    item.start = alertsNow().addSecs(n * 60 + 120);
    item.fire = alertsNow().addSecs(n * 60);
    item.full = full;
    item.span = QStringLiteral("span %1").arg(n);
    item.share = QStringLiteral("tc1:%1").arg(n);
    return item;
}

QStringList alertsIDs(const QList<AlertPlanItem> &items)
{
    QStringList ids;
    for (const AlertPlanItem &item : items)
        ids.append(item.notificationID());
    return ids;
}

// Lists requests in the order they were handed to the centre. The fake's `added` also holds
// requests it refused, so this shows what was attempted and not what is pending.
QStringList alertsAddedIDs(const FakeNotificationCenter &centre)
{
    QStringList ids;
    for (const NotificationRequest &request : centre.added)
        ids.append(request.identifier);
    return ids;
}

// Runs the event loop until the refresh calls back. A failing QVERIFY returns from this helper
// only, so the calling case goes on after the failure is recorded.
void alertsRefreshNow(MeetingAlerts &alerts)
{
    bool done = false;
    alerts.refresh([&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs));
}

// A world with a fixed clock at `alertsNow()`, the web service faked, and the planner's defaults on.
struct PlannerWorld
{
    // Every case that uses this world declares it before its planner, so the centre is destroyed
    // after the planner that was given it.
    PlannerWorld() : zone("America/New_York")
    {
        world.now = alertsNow();
        // Set before a planner is made, because a new planner takes its settings from the
        // defaults. Cases about the off state or a missing value change the key again first.
        Defaults::standard().setValue(QString::fromLatin1(MeetingAlerts::onKey), true);
    }
    // Declared first so that the zone is in force while the other members are built and when the
    // constructor body calls `alertsNow()`. Members are destroyed in reverse, so it also goes
    // last.
    AlertsZone zone;
    WindowWorld world;
    FakeNotificationCenter centre;
};
} // namespace

// The calendar window's meeting notification planner: its settings and their side effects, the
// debounce, the calendars it reads, how a plan becomes requests, the request texts, the next line,
// the sample notification and overlapping refreshes.
class tst_MeetingAlerts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void settingsWriteCountAndRefresh_data();
    void settingsWriteCountAndRefresh();
    void aBurstOfChangesRefreshesOnce();
    void readsStoredSettings();
    void plansTheCalendarsItShows();
    void everyCalendarHiddenReadsNothing();
    void offRemovesPlannedRequestsOnly();
    void keepsTheFirst48_data();
    void keepsTheFirst48();
    void fullItemsAreNotificationsHere();
    void refusalsAreCountedAndCleared();
    void subtitles_data();
    void subtitles();
    void requestCarriesTheItem();
    void nextLine_data();
    void nextLine();
    void anEditedFileReplans();
    void anOlderRefreshAppliesNothing();
    void sendTestSchedulesTheSample();
    void sendTestRefused();
};

void tst_MeetingAlerts::initTestCase()
{
    // The expected texts hold English day names and am/pm times. Fixing the default locale once,
    // before the first case, keeps the machine's own locale out of formatting that uses the
    // default.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_MeetingAlerts::settingsWriteCountAndRefresh_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("key");
    // The usage events expected from this one change, in order; an empty list means the change
    // must not be counted.
    QTest::addColumn<QStringList>("counted");
    QTest::addRow("on") << QStringLiteral("on") << QVariant(true) << QStringLiteral("alerts.on")
                        << QStringList{"alerts.on"};
    QTest::addRow("off") << QStringLiteral("on") << QVariant(false) << QStringLiteral("alerts.on")
                         << QStringList{"alerts.off"};
    // A fresh planner already has a lead of 2, and ringing like an alarm is already true. These
    // two rows would fail if a setter skipped writing a value equal to the current one.
    QTest::addRow("lead, its own value") << QStringLiteral("lead") << QVariant(2)
                                         << QStringLiteral("alerts.lead") << QStringList{"alerts.rules"};
    QTest::addRow("scope") << QStringLiteral("scope") << QVariant(QStringLiteral("all"))
                           << QStringLiteral("alerts.scope") << QStringList{"alerts.rules"};
    // This setting is stored and leads to a refresh like the others, but no usage event is
    // expected for it.
    QTest::addRow("ring like an alarm, its own value") << QStringLiteral("ringLikeAlarm") << QVariant(true)
                                                       << QStringLiteral("alerts.alarm") << QStringList();
}

void tst_MeetingAlerts::settingsWriteCountAndRefresh()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QString, key);
    QFETCH(QStringList, counted);
    PlannerWorld w;
    // Undoes the world's stored flag, so the key is really missing in the "on" and "off" rows and
    // its later presence proves the write.
    Defaults::standard().remove(QString::fromLatin1(MeetingAlerts::onKey));
    MeetingAlerts alerts(w.centre);
    QSignalSpy refreshed(&alerts, &MeetingAlerts::refreshed);
    // The usage record grows over the whole run, so the case remembers its length and compares
    // only what comes after it.
    const int before = int(Usage::recorded().size());
    QVERIFY(!Defaults::standard().contains(key));

    // `setProperty` returns true only for a property declared on the class. A misspelt name would
    // just create a dynamic property and return false, so the check catches that.
    QVERIFY(alerts.setProperty(property.toLatin1().constData(), value));
    QCOMPARE(Defaults::standard().value(key), value);
    QCOMPARE(Usage::recorded().mid(before), counted);
    // The refresh waits out the debounce.
    QCOMPARE(refreshed.size(), 0);
    QVERIFY(!alerts.lastRefresh());
    QVERIFY(refreshed.wait(tessel::test::mustComeMs));
    QCOMPARE(refreshed.size(), 1);
    // The time of the last refresh comes from the world's fixed clock and not from the real one,
    // which allows an exact comparison.
    QCOMPARE(alerts.lastRefresh(), std::optional<QDateTime>(alertsNow()));
}

void tst_MeetingAlerts::aBurstOfChangesRefreshesOnce()
{
    PlannerWorld w;
    MeetingAlerts alerts(w.centre);
    QSignalSpy refreshed(&alerts, &MeetingAlerts::refreshed);
    // Five changes over longer than the debounce, with the loop still between them: its timer cannot
    // fire before the last is in, however slow the machine, and one that each change did not start
    // again would be long due by then.
    for (int lead = 1; lead <= 5; ++lead) {
        // `msleep` blocks the thread without running the event loop, unlike `QTest::qWait`. Four
        // pauses of 200 ms put 800 ms between the first and the last change.
        if (lead > 1) QThread::msleep(200);
        alerts.setLead(lead);
    }
    QElapsedTimer sinceLast;
    sinceLast.start();
    // Still zero because no event loop has run since the first change, so a timer that is due has
    // had no chance to fire.
    QCOMPARE(refreshed.size(), 0);
    QVERIFY(refreshed.wait(tessel::test::mustComeMs));
    // The debounce after the last change, less the moment between its start and this timer's.
    QVERIFY2(sinceLast.elapsed() >= MeetingAlerts::debounceMs - 10,
             qPrintable(QString::number(sinceLast.elapsed())));
    // No second refresh follows within another debounce.
    QTest::qWait(MeetingAlerts::debounceMs);
    QCOMPARE(refreshed.size(), 1);
    // Only the refresh is held back by the debounce; the last of the five values is the one left
    // in the defaults.
    QCOMPARE(Defaults::standard().intValue(QStringLiteral("alerts.lead")), std::optional<qint64>(5));
}

void tst_MeetingAlerts::readsStoredSettings()
{
    PlannerWorld w;
    {
        MeetingAlerts fresh(w.centre);
        QCOMPARE(fresh.on(), true);
        QCOMPARE(fresh.ringLikeAlarm(), true);
        QCOMPARE(fresh.lead(), 2);
        QCOMPARE(fresh.scope(), QStringLiteral("smart"));
        // The settings map holds the lead and the scope alone. The on flag and the alarm setting
        // are not part of it, and an extra entry would fail the comparison.
        QCOMPARE(fresh.settings(), (QVariantMap{{"lead", 2}, {"scope", "smart"}}));
    }
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QStringLiteral("alerts.alarm"), false);
    defaults.setValue(QStringLiteral("alerts.lead"), 7);
    defaults.setValue(QStringLiteral("alerts.scope"), QStringLiteral("calls"));
    // Each stored value is checked through a planner made after the write. The case says nothing
    // about whether a planner already alive notices a changed default.
    MeetingAlerts stored(w.centre);
    QCOMPARE(stored.ringLikeAlarm(), false);
    QCOMPARE(stored.lead(), 7);
    QCOMPARE(stored.scope(), QStringLiteral("calls"));
    // A whole number stored as a double is an integer; a fraction or a text is not.
    defaults.setValue(QStringLiteral("alerts.lead"), 9.0);
    QCOMPARE(MeetingAlerts(w.centre).lead(), 9);
    // 9.5 must not be cut down to 9: a value that is no whole number counts as missing, and the
    // default lead of 2 applies.
    defaults.setValue(QStringLiteral("alerts.lead"), 9.5);
    QCOMPARE(MeetingAlerts(w.centre).lead(), 2);
    defaults.setValue(QStringLiteral("alerts.lead"), QStringLiteral("7"));
    MeetingAlerts text(w.centre);
    QCOMPARE(text.lead(), 2);
    // Making the planner schedules nothing and asks for nothing.
    QCOMPARE(w.centre.added.size(), 0);
    QCOMPARE(w.centre.authorizationRequests, 0);
    QVERIFY(!text.lastRefresh());
}

void tst_MeetingAlerts::plansTheCalendarsItShows()
{
    PlannerWorld w;
    QVERIFY(test::writeAlertsEvent(QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("a.ics"),
                                   alertsMeetingLines("a", "Design review", alertsNow().addSecs(3600))));
    // No attendees here, while the other meeting has two. That difference is what gives the active
    // level for this one and the time-sensitive level for the review further down.
    QVERIFY(test::writeAlertsEvent(QStringLiteral("home"), QStringLiteral("Home"), QStringLiteral("b.ics"),
                                   alertsMeetingLines("b", "Dentist", alertsNow().addSecs(7200), 0)));
    // Beyond the horizon, and long gone.
    QVERIFY(test::writeAlertsEvent(QStringLiteral("home"), QStringLiteral("Home"), QStringLiteral("c.ics"),
                                   alertsMeetingLines("c", "Far", alertsNow().addDays(3))));
    // This one starts at 6:00 and ends at 6:30, so it is over by the world's 8:00 and must give no
    // request.
    QVERIFY(test::writeAlertsEvent(QStringLiteral("home"), QStringLiteral("Home"), QStringLiteral("d.ics"),
                                   alertsMeetingLines("d", "Past", alertsNow().addSecs(-7200))));
    MeetingAlerts alerts(w.centre);
    alertsRefreshNow(alerts);
    // The case never calls `readPermissions`, so the authorised status shows that a refresh reads
    // the permission itself.
    QCOMPARE(alerts.notifications(), NotificationAuthorization::authorized);
    QCOMPARE(w.centre.added.size(), 2);
    QCOMPARE(w.centre.added.at(0).content.title, QStringLiteral("Design review"));
    QCOMPARE(w.centre.added.at(0).content.interruption, NotificationContent::Interruption::timeSensitive);
    // The meeting starts at 9:00 and the default lead is two minutes, so the request fires at
    // 8:58. The next line below names that same fire time, not the start.
    QCOMPARE(w.centre.added.at(0).fireDate, alertsNow().addSecs(3600 - 120));
    QCOMPARE(w.centre.added.at(1).content.title, QStringLiteral("Dentist"));
    QCOMPARE(w.centre.added.at(1).content.interruption, NotificationContent::Interruption::active);
    QCOMPARE(alerts.scheduled(), 2);
    QCOMPARE(alerts.nextUp()->title, QStringLiteral("Design review"));
    QCOMPARE(alerts.nextLine(), QStringLiteral("Design review, 8:58am"));

    // A hidden calendar gives nothing; the request of its meeting goes.
    EventStore ids;
    // The hidden list works with calendar ids, so the id is looked up by title. It comes from a
    // separate store, which means ids have to agree between two stores over the same files.
    QString workID;
    for (const CalendarRef &calendar : ids.calendars())
        if (calendar.title == QLatin1String("Work")) workID = calendar.id;
    QVERIFY(!workID.isEmpty());
    Defaults::standard().setValue(QStringLiteral("calendars.hidden"), QVariantList{workID});
    // Clears only the fake's log of additions. The pending requests stay, so the next refresh has
    // a request of the hidden calendar to remove.
    w.centre.added.clear();
    alertsRefreshNow(alerts);
    QCOMPARE(w.centre.pending().size(), 1);
    QCOMPARE(w.centre.pending().constFirst().content.title, QStringLiteral("Dentist"));
    // Each entry is one removal call with its list of identifiers. A count of one also shows that
    // the first refresh, with nothing outdated pending, made no call.
    QCOMPARE(w.centre.removals.size(), 1);
    QCOMPARE(alerts.scheduled(), 1);
}

void tst_MeetingAlerts::everyCalendarHiddenReadsNothing()
{
    PlannerWorld w;
    QVERIFY(test::writeAlertsEvent(QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("a.ics"),
                                   alertsMeetingLines("a", "Design review", alertsNow().addSecs(3600))));
    MeetingAlerts alerts(w.centre);
    // No calendar to read: "[]" at once, before `read` returns, without the queue.
    QByteArray answer;
    MeetingAlerts::read(alerts.store(), {}, alertsNow(), alertsNow().addDays(1), &alerts,
                        [&](const QByteArray &data) { answer = data; });
    QCOMPARE(answer, QByteArray("[]"));
    // With calendars the answer comes later, from the queue.
    answer.clear();
    QStringList every;
    for (const CalendarRef &calendar : alerts.store().calendars())
        every.append(calendar.id);
    MeetingAlerts::read(alerts.store(), every, alertsNow(), alertsNow().addDays(1), &alerts,
                        [&](const QByteArray &data) { answer = data; });
    // Empty straight after the call proves that the read did not answer before returning. The
    // callback can arrive only once `qWaitFor` runs the event loop.
    QVERIFY(answer.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return !answer.isEmpty(); }, tessel::test::mustComeMs));
    QCOMPARE(QJsonDocument::fromJson(answer).array().size(), 1);

    // Hidden ids are stored as a string list here and as a variant list in
    // `plansTheCalendarsItShows`; the setting has to work in both forms.
    Defaults::standard().setValue(QStringLiteral("calendars.hidden"), QVariant(every));
    alertsRefreshNow(alerts);
    QCOMPARE(w.centre.added.size(), 0);
    QCOMPARE(alerts.scheduled(), 0);
    QCOMPARE(alerts.nextLine(), QStringLiteral("Nothing in the next day and a half"));
}

void tst_MeetingAlerts::offRemovesPlannedRequestsOnly()
{
    PlannerWorld w;
    Defaults::standard().setValue(QString::fromLatin1(MeetingAlerts::onKey), false);
    MeetingAlerts alerts(w.centre);
    // `apply` takes a plan even while the planner is off, so there is a real planned request and a
    // next item for the refresh to clear.
    alerts.apply({alertsItem(10)});
    QCOMPARE(alerts.nextUp().has_value(), true);
    auto held = [](const QString &id) { return NotificationRequest{id, alertsNow().addSecs(600), {}}; };
    // The mix sets the limits of the clean-up: identifiers under "tc.alert." go, except those
    // under "tc.alert.test.", and other identifiers stay.
    w.centre.setPending(w.centre.pending() +
                        QList<NotificationRequest>{held(QStringLiteral("tc.alert.test.SAMPLE")),
                                                   held(QStringLiteral("tc.alert.OLD")),
                                                   held(QStringLiteral("other.app.1")),
                                                   held(QStringLiteral("tc.alert.ALSO-OLD"))});

    alertsRefreshNow(alerts);
    // All outdated requests go in a single call, listed in the order in which they were pending.
    QCOMPARE(w.centre.removals.size(), 1);
    QCOMPARE(w.centre.removals.constFirst(),
             (QStringList{alertsItem(10).notificationID(), "tc.alert.OLD", "tc.alert.ALSO-OLD"}));
    QCOMPARE(w.centre.pendingIDs(), (QStringList{"tc.alert.test.SAMPLE", "other.app.1"}));
    QCOMPARE(alerts.scheduled(), 0);
    QCOMPARE(alerts.ringing(), 0);
    QCOMPARE(alerts.nextUp(), std::nullopt);
    // Turning off is no failure, so a refresh in that state leaves no error text.
    QCOMPARE(alerts.lastError(), std::nullopt);
}

void tst_MeetingAlerts::keepsTheFirst48_data()
{
    QTest::addColumn<NotificationAuthorization>("status");
    QTest::addColumn<int>("scheduled");
    QTest::addRow("authorised") << NotificationAuthorization::authorized << 48;
    QTest::addRow("provisional") << NotificationAuthorization::provisional << 48;
    QTest::addRow("denied") << NotificationAuthorization::denied << 0;
}

void tst_MeetingAlerts::keepsTheFirst48()
{
    QFETCH(NotificationAuthorization, status);
    QFETCH(int, scheduled);
    PlannerWorld w;
    w.centre.status = status;
    MeetingAlerts alerts(w.centre);
    // `apply` is called directly, without a refresh, so the permission is read by hand first; the
    // scheduled count depends on it.
    alerts.readPermissions();
    QList<AlertPlanItem> plan;
    // Sixty items against a limit of 48: items 1 to 48 become requests and 49 to 60 are dropped.
    // The plan is in order of fire time, so the earliest are kept.
    for (int n = 1; n <= 60; ++n)
        plan.append(alertsItem(n));
    alerts.apply(plan);
    // Requests are added as planned whatever the permission; only the count follows it.
    QCOMPARE(alertsAddedIDs(w.centre), alertsIDs(plan.mid(0, 48)));
    QCOMPARE(w.centre.pending().size(), 48);
    QCOMPARE(alerts.scheduled(), scheduled);
    QCOMPARE(alerts.ringing(), 0);
    QCOMPARE(alerts.nextUp(), std::optional<AlertPlanItem>(plan.constFirst()));

    // Applying the same plan again adds the same requests, which replace their pending twins.
    alerts.apply(plan);
    // Every pending identifier is still in the plan, so nothing is outdated. The count below stays
    // at 48 instead of 96 because equal identifiers replace each other.
    QCOMPARE(w.centre.removals.size(), 0);
    QCOMPARE(w.centre.pending().size(), 48);
}

void tst_MeetingAlerts::fullItemsAreNotificationsHere()
{
    PlannerWorld w;
    MeetingAlerts alerts(w.centre);
    QVERIFY(alerts.on() && alerts.ringLikeAlarm());
    // No value means the alarm permission has not been read yet, which differs from a permission
    // that was refused.
    QCOMPARE(alerts.alarmsAllowed(), std::nullopt);
    alerts.readPermissions();
    const QList<AlertPlanItem> plan{alertsItem(1, true), alertsItem(2, true), alertsItem(3)};
    alerts.apply(plan);
    QCOMPARE(alertsAddedIDs(w.centre), alertsIDs(plan));
    // Items marked full are not counted as ringing even with the alarm setting on. All three, full
    // or not, count as scheduled notifications instead.
    QCOMPARE(alerts.ringing(), 0);
    QCOMPARE(alerts.scheduled(), 3);
}

void tst_MeetingAlerts::refusalsAreCountedAndCleared()
{
    PlannerWorld w;
    MeetingAlerts alerts(w.centre);
    alerts.readPermissions();
    QList<AlertPlanItem> plan;
    for (int n = 1; n <= 5; ++n)
        plan.append(alertsItem(n));
    // The reasons are used up one per request, so the first two of the five are refused and three
    // remain. The planner keeps the last refusal, hence the second reason in the error.
    w.centre.refuseNext({QStringLiteral("The first reason."), QStringLiteral("The second reason.")});
    alerts.apply(plan);
    QCOMPARE(w.centre.added.size(), 5);
    QCOMPARE(alerts.lastError(),
             std::optional<QString>(QStringLiteral("A notification was refused: The second reason.")));
    QCOMPARE(alerts.scheduled(), 3);

    // No reasons are left in the fake, so every request is accepted. A full success must clear the
    // earlier error and bring the count from 3 back to 5.
    alerts.apply(plan);
    QCOMPARE(alerts.lastError(), std::nullopt);
    QCOMPARE(alerts.scheduled(), 5);
}

void tst_MeetingAlerts::subtitles_data()
{
    QTest::addColumn<int>("seconds"); // from the fire time to the start
    QTest::addColumn<QString>("subtitle");
    QTest::addRow("30 s") << 30 << QStringLiteral("Starts in 1 minute");
    QTest::addRow("29 s") << 29 << QStringLiteral("Starting now");
    // The wait is rounded to whole minutes: 90 s is 1.5 and gives 2, 29 s is under a half and
    // gives 0, which reads as starting now. Rounding halves to even would also give 2 here, but
    // not the expected results at 30 s and 150 s.
    QTest::addRow("90 s") << 90 << QStringLiteral("Starts in 2 minutes");
    QTest::addRow("150 s, half away from zero") << 150 << QStringLiteral("Starts in 3 minutes");
    QTest::addRow("at the start") << 0 << QStringLiteral("Starting now");
    // A negative wait must not show a negative number of minutes; it reads like a wait of zero.
    QTest::addRow("after the start") << -120 << QStringLiteral("Starting now");
    QTest::addRow("10 minutes") << 600 << QStringLiteral("Starts in 10 minutes");
}

void tst_MeetingAlerts::subtitles()
{
    QFETCH(int, seconds);
    QFETCH(QString, subtitle);
    AlertPlanItem item = alertsItem(5);
    // Only the start moves and the fire time stays, so the subtitle depends on the difference
    // alone and no time zone has to be fixed.
    item.start = item.fire.addSecs(seconds);
    QCOMPARE(MeetingAlerts::request(item).content.subtitle, subtitle);
}

void tst_MeetingAlerts::requestCarriesTheItem()
{
    AlertsZone zone("America/New_York");
    AlertPlanItem full = alertsItem(5, true);
    // With the extra 700 ms the fire time is 8:05:00.700. The request must cut that to 8:05:00;
    // rounding would give 8:05:01. The start is now 119.3 s away, which still reads as 2 minutes.
    full.fire = full.fire.addMSecs(700);
    full.joinURL = QStringLiteral("https://us02web.zoom.us/j/812");
    full.joinName = QStringLiteral("Zoom");
    const NotificationRequest loud = MeetingAlerts::request(full);
    QCOMPARE(loud.identifier, full.notificationID());
    // To the second, in local time.
    QCOMPARE(loud.fireDate, alertsNow().addSecs(300));
    // The item's times carry a named zone, while the request must hold plain local time. Comparing
    // two QDateTime values checks the instant only, so the kind is checked separately.
    QCOMPARE(loud.fireDate.timeSpec(), Qt::LocalTime);
    QCOMPARE(loud.content.title, QStringLiteral("Meeting 5"));
    QCOMPARE(loud.content.subtitle, QStringLiteral("Starts in 2 minutes"));
    QCOMPARE(loud.content.body, QStringLiteral("span 5  \u00B7  Join on Zoom"));
    // A full item gets the time-sensitive level, the top relevance and a sound. The ordinary item
    // further down gets the active level, 0.5 and no sound.
    QCOMPARE(loud.content.interruption, NotificationContent::Interruption::timeSensitive);
    QCOMPARE(loud.content.relevanceScore, 1.0);
    QCOMPARE(loud.content.sound, true);
    QCOMPARE(loud.content.threadIdentifier, QStringLiteral("meetings"));
    QCOMPARE(loud.content.categoryIdentifier, QStringLiteral("tc.meeting.join"));
    // The whole map is compared, so an unexpected extra key fails as well as a missing one.
    QCOMPARE(loud.content.userInfo, (QVariantMap{{"key", full.key},
                                                 {"share", full.share},
                                                 {"join", QStringLiteral("https://us02web.zoom.us/j/812")}}));

    // A join without a name: the join category and address, the span alone.
    AlertPlanItem unnamed = alertsItem(6);
    unnamed.joinURL = QStringLiteral("https://x.example/j");
    unnamed.title.clear();
    unnamed.share.clear();
    const NotificationRequest quiet = MeetingAlerts::request(unnamed);
    // An item without a title is shown under the general word "Meeting" rather than with an empty
    // heading.
    QCOMPARE(quiet.content.title, QStringLiteral("Meeting"));
    QCOMPARE(quiet.content.categoryIdentifier, QStringLiteral("tc.meeting.join"));
    QCOMPARE(quiet.content.userInfo.value("join").toString(), QStringLiteral("https://x.example/j"));
    QCOMPARE(quiet.content.userInfo.value("share").toString(), QString());
    // `value` gives an empty string for a missing key too, so only this check proves that the
    // share entry is present even when it is empty.
    QVERIFY(quiet.content.userInfo.contains("share"));
    QCOMPARE(quiet.content.body, QStringLiteral("span 6"));
    QCOMPARE(quiet.content.interruption, NotificationContent::Interruption::active);
    QCOMPARE(quiet.content.relevanceScore, 0.5);
    QCOMPARE(quiet.content.sound, false);

    // No join: the plain category and no "join" key.
    const NotificationRequest plain = MeetingAlerts::request(alertsItem(7));
    QCOMPARE(plain.content.categoryIdentifier, QStringLiteral("tc.meeting"));
    QVERIFY(!plain.content.userInfo.contains("join"));
}

void tst_MeetingAlerts::nextLine_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("dayOffset");
    QTest::addColumn<QTime>("fire");
    QTest::addColumn<QString>("line");
    QTest::addRow("9:00 today") << QByteArray("America/New_York") << QStringLiteral("Standup") << 0
                                << QTime(9, 0) << QStringLiteral("Standup, 9am");
    QTest::addRow("14:30 tomorrow") << QByteArray("America/New_York") << QStringLiteral("Standup") << 1
                                    << QTime(14, 30) << QStringLiteral("Standup, Thu 2:30pm");
    // 17 June 2026 is a Wednesday, so an offset of one day gives "Thu"; a meeting today has no day
    // name. Noon must read 12pm and not 0pm, and the minutes are left out on the full hour.
    QTest::addRow("noon tomorrow, on the hour") << QByteArray("Europe/Berlin") << QStringLiteral("Lunch") << 1
                                                << QTime(12, 0) << QStringLiteral("Lunch, Thu 12pm");
    QTest::addRow("minutes kept") << QByteArray("Asia/Tokyo") << QStringLiteral("Review") << 0 << QTime(10, 5)
                                  << QStringLiteral("Review, 10:05am");
    QTest::addRow("no title") << QByteArray("America/New_York") << QString() << 0 << QTime(23, 0)
                              << QStringLiteral("Meeting, 11pm");
}

void tst_MeetingAlerts::nextLine()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, title);
    QFETCH(int, dayOffset);
    QFETCH(QTime, fire);
    QFETCH(QString, line);
    // The zone has to be in force before the clock is set, because the clock and the item's fire
    // time are both built from the system zone. It changes per row, so the New York world is not
    // used.
    AlertsZone inZone(zone);
    WindowWorld world;
    world.now = QDateTime(QDate(2026, 6, 17), QTime(8, 0), QTimeZone::systemTimeZone());
    FakeNotificationCenter centre;
    MeetingAlerts alerts(centre);
    QCOMPARE(alerts.nextLine(), QStringLiteral("Nothing in the next day and a half"));
    AlertPlanItem item;
    item.key = QStringLiteral("evt|x");
    item.title = title;
    item.fire = QDateTime(world.now.date().addDays(dayOffset), fire, QTimeZone::systemTimeZone());
    // The start is two minutes after the fire time, so 9:00 gives a start of 9:02. The expected
    // "9am" therefore shows that the line uses the fire time.
    item.start = item.fire.addSecs(120);
    alerts.apply({item});
    QCOMPARE(alerts.nextLine(), line);
}

void tst_MeetingAlerts::anEditedFileReplans()
{
    PlannerWorld w;
    QVERIFY(test::writeAlertsEvent(QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("a.ics"),
                                   alertsMeetingLines("a", "Design review", alertsNow().addSecs(3600))));
    MeetingAlerts alerts(w.centre);
    alertsRefreshNow(alerts);
    QCOMPARE(w.centre.pending().size(), 1);
    const QString before = w.centre.pendingIDs().constFirst();

    // Created after the first refresh has ended, so it can only catch a later one. Nothing calls
    // `refresh` again; the change to the file has to bring it about.
    QSignalSpy refreshed(&alerts, &MeetingAlerts::refreshed);
    QVERIFY(
        test::writeAlertsEvent(QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("a.ics"),
                               alertsMeetingLines("a", "Design review, moved", alertsNow().addSecs(5400))));
    QVERIFY(refreshed.wait(tessel::test::mustComeMs));
    QCOMPARE(w.centre.pending().size(), 1);
    // Still one request but under another identifier, so the old one was removed and not left
    // beside the new one.
    QVERIFY(w.centre.pendingIDs().constFirst() != before);
    QCOMPARE(w.centre.pending().constFirst().content.title, QStringLiteral("Design review, moved"));
    // The meeting moved to 9:30, and with the default lead of two minutes the request now fires at
    // 9:28.
    QCOMPARE(w.centre.pending().constFirst().fireDate, alertsNow().addSecs(5400 - 120));
}

void tst_MeetingAlerts::anOlderRefreshAppliesNothing()
{
    PlannerWorld w;
    // Without a keyring a pull answers from the local cache and sends nothing, so the faked
    // replies below would never be used.
    w.world.seedKeyring();
    w.world.goodTrade();
    QVERIFY(test::writeAlertsEvent(QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("a.ics"),
                                   alertsMeetingLines("a", "Design review", alertsNow().addSecs(3600))));
    MeetingAlerts alerts(w.centre);
    // The first pull answers late that the meeting was handled elsewhere; the second at once, with
    // nothing handled.
    QJsonObject sample;
    {
        EventStore store;
        sample = *EventAdapter::json(store.events(alertsNow(), alertsNow().addDays(1)).constFirst());
    }
    // The web service names handled meetings by this share value. It is computed from the same
    // event through the planner's own engine, so the late reply really refers to the planned
    // meeting.
    const QString share = alerts.engine().share(QString::fromUtf8(QJsonDocument(sample).toJson()));
    FakeReply late =
        FakeReply::json(QJsonDocument(QJsonObject{{"handled", QJsonObject{{share, 1.0}}}}).toJson());
    late.delayMs = 1500;
    w.world.web.onSequence("GET", alertsHandledPath, {late, FakeReply::json(R"({"handled":{}})")});

    bool olderDone = false;
    bool newerDone = false;
    alerts.refresh([&] { olderDone = true; });
    // The second refresh must wait until the first request is out. Otherwise its own request might
    // take the late reply, and the two roles would be swapped.
    QVERIFY(QTest::qWaitFor([&] { return w.world.web.requestsTo(alertsHandledPath).size() == 1; },
                            tessel::test::mustComeMs));
    alerts.refresh([&] { newerDone = true; });
    QVERIFY(QTest::qWaitFor([&] { return newerDone; }, tessel::test::mustComeMs));
    // The late reply takes 1500 ms, so the newer refresh has to finish without waiting for the
    // older one.
    QVERIFY(!olderDone);
    QCOMPARE(w.centre.pending().size(), 1);

    // An overtaken refresh still has to call back, or its caller would wait for ever.
    QVERIFY(QTest::qWaitFor([&] { return olderDone; }, tessel::test::mustComeMs));
    QCOMPARE(w.centre.pending().size(), 1);
    // Had the older answer been applied, the meeting would count as handled and its request would
    // be gone, giving one removal and nothing pending.
    QCOMPARE(w.centre.removals.size(), 0);
    QCOMPARE(w.centre.added.size(), 1);
    QCOMPARE(alerts.scheduled(), 1);
}

void tst_MeetingAlerts::sendTestSchedulesTheSample()
{
    PlannerWorld w;
    Defaults::standard().remove(QString::fromLatin1(MeetingAlerts::onKey));
    MeetingAlerts alerts(w.centre);
    // The fake would report the permission as granted, but a new planner has not asked yet and so
    // starts as undetermined.
    QCOMPARE(alerts.notifications(), NotificationAuthorization::notDetermined);
    const int before = int(Usage::recorded().size());
    bool done = false;
    alerts.sendTest([&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs));
    // The defaults ask for permission and turn the planner on first.
    QCOMPARE(w.centre.authorizationRequests, 1);
    QCOMPARE(alerts.on(), true);
    // Turning the planner on is counted before the test itself, so the order of the two events
    // matters.
    QCOMPARE(Usage::recorded().mid(before), (QStringList{"alerts.on", "alerts.test"}));

    QCOMPARE(w.centre.added.size(), 1);
    const NotificationRequest sample = w.centre.added.constFirst();
    // The "test" part of the prefix is what keeps the sample apart from planned requests, which a
    // refresh removes once they are no longer in the plan.
    QVERIFY(sample.identifier.startsWith(QLatin1String("tc.alert.test.")));
    QCOMPARE(sample.fireDate, alertsNow().addSecs(5));
    QCOMPARE(sample.content.title, QStringLiteral("TEST: Sample meeting"));
    QCOMPARE(sample.content.subtitle, QStringLiteral("Starts in 2 minutes"));
    // The sample fires after 5 s and starts two minutes later, at 125 s; it ends at 1925 s, which
    // makes it half an hour long. The engine takes both times in milliseconds since the epoch.
    QCOMPARE(sample.content.body,
             alerts.engine().span(double(alertsNow().addSecs(125).toMSecsSinceEpoch()),
                                  double(alertsNow().addSecs(1925).toMSecsSinceEpoch())) +
                 QStringLiteral("  \u00B7  Join on Zoom"));
    QCOMPARE(sample.content.body, QStringLiteral("8:02 \u2013 8:32 AM  \u00B7  Join on Zoom"));
    QCOMPARE(sample.content.interruption, NotificationContent::Interruption::timeSensitive);
    QCOMPARE(sample.content.sound, true);
    QCOMPARE(sample.content.categoryIdentifier, QStringLiteral("tc.meeting.join"));
    QCOMPARE(sample.content.userInfo,
             (QVariantMap{{"key", QStringLiteral("test|%1").arg(secondsSince2001(alertsNow()))},
                          {"share", QString()},
                          {"join", QStringLiteral("https://zoom.us/j/123456789")}}));

    // The sample survives the refresh that turning on started.
    QSignalSpy refreshed(&alerts, &MeetingAlerts::refreshed);
    QVERIFY(refreshed.wait(tessel::test::mustComeMs));
    // No calendar file was written, so the refresh has an empty plan and would remove the sample
    // if it treated it as a planned request.
    QCOMPARE(w.centre.pendingIDs(), QStringList{sample.identifier});
}

void tst_MeetingAlerts::sendTestRefused()
{
    PlannerWorld w;
    Defaults::standard().setValue(QString::fromLatin1(MeetingAlerts::alarmKey), false);
    MeetingAlerts alerts(w.centre);
    // Reads the permission beforehand, so that `sendTest` finds it settled and has no reason to
    // ask.
    alerts.readPermissions();
    w.centre.refuseNext({QStringLiteral("Notifications are off.")});
    bool done = false;
    alerts.sendTest([&] { done = true; });
    // Checked without running the event loop: with nothing to ask for, the callback has to come
    // before `sendTest` returns, even when the request is refused.
    QVERIFY(done);
    // Permission known and no alarm wanted: no asking, and the refusal in its own words.
    QCOMPARE(w.centre.authorizationRequests, 0);
    // A refusal during `apply` gets the lead-in "A notification was refused:", whereas the sample
    // shows the centre's reason unchanged.
    QCOMPARE(alerts.lastError(), std::optional<QString>(QStringLiteral("Notifications are off.")));
}

QTEST_MAIN(tst_MeetingAlerts)
#include "tst_MeetingAlerts.moc"
