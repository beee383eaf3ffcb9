/*
 * Runs the notification centre against a fake server and checks what reaches that server and what
 * comes back to the delegate. Requests go in through add(), wait as pending until their fire date,
 * pass the delegate's willPresent() and arrive at the server as calls; clicks and closes travel
 * the other way to didReceive(). CentreWorld bundles clock, server and delegate, and has to exist
 * before the centre that uses them. Since silence cannot be waited for, tests add a later "marker"
 * request or a final click, and check the whole record once that has arrived.
 */
#include "platform/Clock.h"
#include "platform/DesktopNotificationCenter.h"
#include "platform/WakeWatcher.h"
#include "support/FakeNotificationServer.h"

#include <QElapsedTimer>
#include <QTest>

using namespace tessel;
using tessel::test::FakeNotificationServer;
using tessel::test::NotifyCall;

namespace {
const NotificationPresentations everyWay = NotificationPresentations(NotificationPresentation::banner) |
                                           NotificationPresentation::list | NotificationPresentation::sound;

// Hears what the centre reports, and answers how notifications show ("marker" always in full).
class RecordingDelegate : public NotificationDelegate
{
public:
    // What requests other than the marker are answered; delivery() sets it for each data row.
    NotificationPresentations presentation = everyWay;
    QStringList presented;
    QList<NotificationResponse> responses;

    NotificationPresentations willPresent(const NotificationRequest &request) override
    {
        // Recorded even when the answer shows nothing, which is how delivery() learns that a
        // request was dealt with.
        presented.append(request.identifier);
        return request.identifier == QLatin1String("marker") ? everyWay : presentation;
    }
    void didReceive(const NotificationResponse &response, std::function<void()> done) override
    {
        responses.append(response);
        // Called at once, as the response is fully handled when it has been recorded.
        done();
    }
};

const QString joinCategory = QStringLiteral("tc.meeting.join");
const QString plainCategory = QStringLiteral("tc.meeting");
const QString quietCategory = QStringLiteral("quiet");

// The last value of a category says whether a dismissal is reported: responses() expects one for
// the plain category and none for the quiet one. Only the join category has an action of its own.
QList<NotificationCategory> centreCategories()
{
    return {{joinCategory, {{QStringLiteral("tc.join"), QStringLiteral("Join"), true}}, true},
            {plainCategory, {}, true},
            {quietCategory, {}, false}};
}

// The title and the user info both carry the identifier, so a test can tell from a server call or
// a response which request it belongs to.
NotificationRequest centreRequest(const QString &id, const QDateTime &fire,
                                  const QString &category = plainCategory)
{
    NotificationRequest request;
    request.identifier = id;
    request.fireDate = fire;
    request.content.title = QStringLiteral("Title of ") + id;
    request.content.subtitle = QStringLiteral("Starts in 2 minutes");
    request.content.body = QStringLiteral("9:00 \u2013 9:30 AM");
    request.content.categoryIdentifier = category;
    request.content.userInfo = {{QStringLiteral("key"), id}};
    return request;
}

// The test's clock runs with real time from a fixed morning, so fire times are met as they pass.
struct CentreWorld
{
    // The clock's function captures `this`, so a CentreWorld must stay where it was built and not
    // be copied or moved.
    CentreWorld()
        : base(QDateTime(QDate(2026, 6, 17), QTime(8, 0), Qt::UTC)),
          clock([this] { return base.addMSecs(running.elapsed()); })
    {
        running.start();
    }
    QDateTime now() const { return base.addMSecs(running.elapsed()); }

    // Order matters here. Members are destroyed from the last to the first, so the clock override
    // goes before the base time and the timer it reads. With 1500 ms elapsed, the clock says
    // 08:00:01.500.
    QDateTime base;
    QElapsedTimer running;
    Clock::Override clock;
    FakeNotificationServer server;
    RecordingDelegate delegate;
};
} // namespace

// The desktop notification centre against a fake notification server on the session's private bus:
// delivery at the fire time with its texts, actions and hints, removal and replacement, responses
// and the permission.
class gui_DesktopNotificationCenter : public QObject
{
    Q_OBJECT
private slots:
    void permissionFollowsTheService();
    void delivery_data();
    void delivery();
    void aRemovedRequestNeverShows();
    void anIdentifierAddedTwiceShowsOnce();
    void responses();
    void aWakeDeliversWhatFellDue();
    void refusesARequestWithoutIdentifierOrTime();
};

void gui_DesktopNotificationCenter::permissionFollowsTheService()
{
    FakeNotificationServer server;
    DesktopNotificationCenter centre;
    // No server is running yet, and that alone counts as denied.
    QCOMPARE(centre.authorization(), NotificationAuthorization::denied);
    // Empty until the callback runs, so "not answered" differs from "answered no". The checks
    // follow the calls directly, which requires the callback to run before requestAuthorization()
    // returns.
    std::optional<bool> answer;
    centre.requestAuthorization([&](bool granted) { answer = granted; });
    QCOMPARE(answer, std::optional<bool>(false));

    QVERIFY(server.start());
    QCOMPARE(centre.authorization(), NotificationAuthorization::authorized);
    centre.requestAuthorization([&](bool granted) { answer = granted; });
    QCOMPARE(answer, std::optional<bool>(true));

    server.stop();
    // That the service left is only noticed once the event loop has run, so this check retries,
    // unlike the one after start().
    QTRY_COMPARE(centre.authorization(), NotificationAuthorization::denied);
}

// The first four columns are what goes in, the last three what the server must see. An empty
// action list marks a row where nothing may be shown, and its urgency and sound columns are then
// not looked at.
void gui_DesktopNotificationCenter::delivery_data()
{
    QTest::addColumn<int>("interruption");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("presentation"); // the delegate's answer, as flags
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("urgency");
    QTest::addColumn<bool>("soundNamed");

    const int all = int(NotificationPresentation::banner) | int(NotificationPresentation::list) |
                    int(NotificationPresentation::sound);
    const int silent = int(NotificationPresentation::banner) | int(NotificationPresentation::list);
    const QStringList open{"default", "Open"};
    const QStringList openJoin{"default", "Open", "tc.join", "Join"};
    const int timeSensitive = int(NotificationContent::Interruption::timeSensitive);
    const int active = int(NotificationContent::Interruption::active);
    QTest::addRow("time-sensitive with a sound and Join")
        << timeSensitive << true << joinCategory << all << openJoin << 2 << true;
    QTest::addRow("active and silent") << active << false << plainCategory << all << open << 1 << false;
    QTest::addRow("critical") << int(NotificationContent::Interruption::critical) << false << plainCategory
                              << all << open << 2 << false;
    // An unregistered category does not stop the delivery; the notification just has no more than
    // the "Open" action.
    QTest::addRow("a category nobody registered")
        << active << false << QStringLiteral("unknown") << all << open << 1 << false;
    QTest::addRow("a sound the delegate turns off")
        << timeSensitive << true << joinCategory << silent << openJoin << 2 << false;
    // Sound alone, with neither banner nor list, sends nothing to the server at all.
    QTest::addRow("the delegate shows nothing")
        << active << true << plainCategory << int(NotificationPresentation::sound) << QStringList() << 0
        << false;
}

void gui_DesktopNotificationCenter::delivery()
{
    QFETCH(int, interruption);
    QFETCH(bool, sound);
    QFETCH(QString, category);
    QFETCH(int, presentation);
    QFETCH(QStringList, actions);
    QFETCH(int, urgency);
    QFETCH(bool, soundNamed);
    CentreWorld world;
    QVERIFY(world.server.start());
    DesktopNotificationCenter centre;
    centre.setCategories(centreCategories());
    centre.setDelegate(&world.delegate);
    world.delegate.presentation = NotificationPresentations::fromInt(presentation);

    // A second and a half ahead leaves time to add both requests and see them pending before the
    // first falls due.
    NotificationRequest request =
        centreRequest(QStringLiteral("tc.alert.ONE"), world.now().addMSecs(1500), category);
    request.content.title = QStringLiteral("Design review");
    // The angle brackets and the ampersand are there to be escaped on the way to the server.
    request.content.body = QStringLiteral("9:00 \u2013 9:30 AM  \u00B7  Join on <Zoom> & co");
    request.content.interruption = NotificationContent::Interruption(interruption);
    request.content.sound = sound;
    QCOMPARE(centre.add(request), std::nullopt);
    // A later request marks the moment the first one has surely been dealt with.
    const NotificationRequest marker =
        centreRequest(QStringLiteral("marker"), request.fireDate.addMSecs(500));
    QCOMPARE(centre.add(marker), std::nullopt);
    QCOMPARE(centre.pending().size(), 2);

    // The delegate is asked about the marker in either case, so this also ends for the row that
    // shows nothing. The server's calls are awaited separately, as they arrive after the
    // delegate's answer.
    QVERIFY(
        QTest::qWaitFor([&] { return world.delegate.presented.contains(QStringLiteral("marker")); }, 60000));
    const bool shown = !actions.isEmpty();
    QVERIFY(world.server.waitForCalls(shown ? 2 : 1));
    QVERIFY(centre.pending().isEmpty());
    const QList<NotifyCall> calls = world.server.calls();
    // The marker is always shown, so there are two calls, or one when the delegate held the first
    // request back.
    QCOMPARE(calls.size(), shown ? 2 : 1);
    QCOMPARE(calls.constLast().summary, QStringLiteral("Title of marker"));
    if (!shown) return;

    const NotifyCall call = calls.constFirst();
    // Not before its time.
    QVERIFY2(call.at >= request.fireDate, qPrintable(call.at.toString(Qt::ISODateWithMs)));
    QCOMPARE(call.appName, QStringLiteral("Tessel Calendar"));
    // Zero asks for a new notification rather than the replacement of an earlier one.
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.summary, QStringLiteral("Design review"));
    // The server reads markup, so the texts are escaped.
    QCOMPARE(
        call.body,
        QStringLiteral("Starts in 2 minutes\n9:00 \u2013 9:30 AM  \u00B7  Join on &lt;Zoom&gt; &amp; co"));
    QCOMPARE(call.actions, actions);
    // The notification protocol wants the urgency as a single byte, so the type is checked as well
    // as the value.
    QCOMPARE(call.hints.value("urgency").typeId(), int(QMetaType::UChar));
    QCOMPARE(call.hints.value("urgency").toInt(), urgency);
    // Exactly one of the two hints may be present: a sound to play, or the request to stay silent.
    if (soundNamed) {
        QCOMPARE(call.hints.value("sound-name").toString(), QStringLiteral("message-new-instant"));
        QVERIFY(!call.hints.contains("suppress-sound"));
    } else {
        QCOMPARE(call.hints.value("suppress-sound"), QVariant(true));
        QVERIFY(!call.hints.contains("sound-name"));
    }
    // Minus one leaves it to the server how long the notification stays.
    QCOMPARE(call.expireTimeout, -1);
}

void gui_DesktopNotificationCenter::aRemovedRequestNeverShows()
{
    CentreWorld world;
    QVERIFY(world.server.start());
    DesktopNotificationCenter centre;
    centre.setDelegate(&world.delegate);
    // The fire times are 1000, 1300, 1600 and 1900 ms ahead for gone, kept, also and the marker.
    // That removes both the request due first and one behind the survivor, and the unknown
    // identifier must change nothing.
    const QDateTime soon = world.now().addMSecs(1000);
    centre.add(centreRequest(QStringLiteral("gone"), soon));
    centre.add(centreRequest(QStringLiteral("kept"), soon.addMSecs(300)));
    centre.add(centreRequest(QStringLiteral("also"), soon.addMSecs(600)));
    centre.removePending({QStringLiteral("gone"), QStringLiteral("also"), QStringLiteral("never added")});
    QCOMPARE(centre.pending().size(), 1);
    const NotificationRequest marker = centreRequest(QStringLiteral("marker"), soon.addMSecs(900));
    centre.add(marker);
    QVERIFY(world.server.waitForCalls(2));
    // Gives a surplus call time to arrive before the record is compared.
    QTest::qWait(100);
    QStringList summaries;
    for (const NotifyCall &call : world.server.calls())
        summaries.append(call.summary);
    QCOMPARE(summaries, (QStringList{"Title of kept", "Title of marker"}));
}

void gui_DesktopNotificationCenter::anIdentifierAddedTwiceShowsOnce()
{
    CentreWorld world;
    QVERIFY(world.server.start());
    DesktopNotificationCenter centre;
    // Due 800 ms ahead, while its successor with the same identifier is due at 1200 ms and the
    // marker at 1600 ms. No delegate is set here, and the requests are still shown.
    NotificationRequest first = centreRequest(QStringLiteral("tc.alert.SAME"), world.now().addMSecs(800));
    NotificationRequest second = first;
    second.content.title = QStringLiteral("Moved meeting");
    second.fireDate = first.fireDate.addMSecs(400);
    centre.add(first);
    centre.add(second);
    // The second request takes the place of the first instead of joining it.
    QCOMPARE(centre.pending(), QList<NotificationRequest>{second});
    centre.add(centreRequest(QStringLiteral("marker"), second.fireDate.addMSecs(400)));
    QVERIFY(world.server.waitForCalls(2));
    QTest::qWait(100);
    const QList<NotifyCall> calls = world.server.calls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).summary, QStringLiteral("Moved meeting"));
    // Fails if the new texts were shown at the old time.
    QVERIFY(calls.at(0).at >= second.fireDate);
}

void gui_DesktopNotificationCenter::responses()
{
    CentreWorld world;
    QVERIFY(world.server.start());
    DesktopNotificationCenter centre;
    centre.setCategories(centreCategories());
    centre.setDelegate(&world.delegate);
    const QDateTime soon = world.now().addMSecs(500);
    // Each identifier names the case it is used for, and the list below gives its category at the
    // same index. All five fall due at the same moment.
    const QStringList ids{"join", "plain", "quiet", "expired", "strange"};
    const QStringList categories{joinCategory, plainCategory, quietCategory, plainCategory, joinCategory};
    for (int i = 0; i < ids.size(); ++i)
        centre.add(centreRequest(ids.at(i), soon, categories.at(i)));
    QVERIFY(world.server.waitForCalls(int(ids.size())));
    QHash<QString, uint> shown;
    // The server numbers the notifications itself, so the ids are found through the titles: "Title
    // of join" without its prefix gives "join".
    for (const NotifyCall &call : world.server.calls())
        shown.insert(call.summary.mid(QStringLiteral("Title of ").size()), call.id);
    QTest::qWait(200); // the ids come back to the centre with the replies

    // Writes each response as identifier, space, action, so a whole sequence can be compared at
    // once.
    auto actions = [&] {
        QStringList out;
        for (const NotificationResponse &response : world.delegate.responses)
            out.append(response.request.identifier + QLatin1Char(' ') + response.actionIdentifier);
        return out;
    };
    // Join, then the server closes it as dismissed: one response.
    world.server.invoke(shown.value("join"), QStringLiteral("tc.join"));
    // The second argument is the protocol's reason for closing: 1 for expired, 2 for dismissed by
    // the user.
    world.server.close(shown.value("join"), 2);
    // A dismissal where the category asks for it; none where it does not, none for an expiry.
    world.server.close(shown.value("plain"), 2);
    world.server.close(shown.value("quiet"), 2);
    world.server.close(shown.value("expired"), 1);
    // An action the category does not have, and one for a notification of another program.
    world.server.invoke(shown.value("strange"), QStringLiteral("snooze"));
    world.server.invoke(9999, QStringLiteral("default"));
    // Last, a click: once it is heard, everything before it has been.
    world.server.invoke(shown.value("strange"), QStringLiteral("default"));
    QVERIFY(QTest::qWaitFor([&] { return actions().contains(QStringLiteral("strange default")); }, 60000));
    // Eight signals were sent and three may count: the join, the dismissal of "plain" and the last
    // click.
    QCOMPARE(actions(), (QStringList{"join tc.join", "plain dismiss", "strange default"}));
    // The response carries the request as it was added, user info included.
    QCOMPARE(world.delegate.responses.constFirst().request.content.userInfo.value("key").toString(),
             QStringLiteral("join"));

    // After a click, the close that follows is no second response either.
    world.server.close(shown.value("strange"), 2);
    world.server.invoke(shown.value("quiet"), QStringLiteral("default")); // closed already: nothing
    world.server.invoke(shown.value("expired"), QStringLiteral("default"));
    // Nothing is expected to arrive, so there is no event to wait for and a fixed pause has to do.
    QTest::qWait(300);
    QCOMPARE(actions(), (QStringList{"join tc.join", "plain dismiss", "strange default"}));
}

void gui_DesktopNotificationCenter::aWakeDeliversWhatFellDue()
{
    FakeNotificationServer server;
    QVERIFY(server.start());
    QDateTime now(QDate(2026, 6, 17), QTime(8, 0), Qt::UTC);
    // The clock reads the local variable by reference, so assigning to `now` moves the time for
    // the centre.
    Clock::Override clock([&] { return now; });
    DesktopNotificationCenter centre;
    centre.add(centreRequest(QStringLiteral("after the sleep"), now.addSecs(3600)));
    QTest::qWait(200);
    QCOMPARE(server.calls().size(), 0);
    // The machine slept through the hour: the wall clock moved on, the timer did not fire yet.
    now = now.addSecs(3601);
    // The wake signal makes the centre compare its pending requests with the clock again.
    emit WakeWatcher::shared().didWake();
    QVERIFY(server.waitForCalls(1));
    QCOMPARE(server.calls().constFirst().summary, QStringLiteral("Title of after the sleep"));
}

// add() returns nothing on success and the reason as text when it refuses. An empty identifier and
// an invalid date are each refused with their own reason, and no server is needed for that.
void gui_DesktopNotificationCenter::refusesARequestWithoutIdentifierOrTime()
{
    DesktopNotificationCenter centre;
    QCOMPARE(centre.add(centreRequest(QString(), Clock::now().addSecs(60))),
             std::optional<QString>(QStringLiteral("The notification has no identifier.")));
    QCOMPARE(centre.add(centreRequest(QStringLiteral("x"), QDateTime())),
             std::optional<QString>(QStringLiteral("The notification has no time to show.")));
    // A refused request must not stay behind in the queue.
    QVERIFY(centre.pending().isEmpty());
}

QTEST_MAIN(gui_DesktopNotificationCenter)
#include "gui_DesktopNotificationCenter.moc"
