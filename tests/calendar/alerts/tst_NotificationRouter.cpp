/*
 * Feeds notification responses to the shared NotificationRouter and checks what follows, with a
 * fake notification centre, a fake web service and URL handlers standing in for the real ones. The
 * rows of responses_data() pair an action and a userInfo map with the expected outcome;
 * responses() runs one row and compares only after the router's completion callback has come. The
 * router and its pending fields outlive a single test, so rows reset those fields and measure
 * usage against a starting count. The last test delays the service to pin the order: link and
 * local mark first, then the send, then completion.
 */
#include "calendar/alerts/HandledSync.h"
#include "calendar/alerts/NotificationRouter.h"
#include "calendar/shell/WindowTestWorld.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"
#include "support/FakeNotificationCenter.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::FakeNotificationCenter;
using tessel::test::FakeReply;
using tessel::test::WindowWorld;

namespace {
const QString routerHandledPath = QStringLiteral("/api/calendar/alerts/handled");

// Stands in for the desktop's browser: every address the router opens lands here.
class OpenedLinks : public QObject
{
    Q_OBJECT
public:
    OpenedLinks()
    {
        // QDesktopServices finds handlers by scheme, so an address with a scheme not listed here
        // would go to the real desktop. Having http in the list means a wrongly opened http link
        // shows up in `opened` and fails its row. The slot is looked up by its name, so renaming
        // open() means changing this string too.
        for (const char *scheme : {"https", "http", "zoommtg"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedLinks() override
    {
        // The handlers are process-wide and point at this object, so they must go when it does.
        for (const char *scheme : {"https", "http", "zoommtg"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList opened;

public slots:
    void open(const QUrl &url) { opened.append(url.toString()); }
};

// Only the action, the userInfo and, if given, the category vary; the identifier and title are
// fixed.
NotificationResponse
routerResponse(const QString &action, const QVariantMap &info,
               const QString &category = QString::fromLatin1(NotificationRouter::withJoin))
{
    NotificationRequest request;
    request.identifier = QStringLiteral("tc.alert.0E7A0E07-A2AC-50B1-83CF-452EBD89FC69");
    request.content.title = QStringLiteral("Design review");
    request.content.categoryIdentifier = category;
    request.content.userInfo = info;
    return NotificationResponse{request, action};
}

// A web service that takes handled marks, with a window session to send them.
void routerWebService(WindowWorld &world, int delayMs = 0)
{
    world.seedKeyring();
    world.goodTrade(R"({"sess":"win-sess","exp":1900000000})");
    // The delay is set on this reply alone, so the session trade above is not held back by it.
    FakeReply ok = FakeReply::json(R"({"ok":true})");
    ok.delayMs = delayMs;
    world.web.on("POST", routerHandledPath, ok);
}

// Flattens the keys of every POST in the order received, so duplicates show: two sends of "abc"
// give {"abc", "abc"} and fail against {"abc"}. A body that is not JSON parses to an empty object
// and adds nothing.
QStringList routerPostedKeys(const WindowWorld &world)
{
    QStringList keys;
    for (const auto &request : world.web.requestsTo(routerHandledPath)) {
        if (request.method != "POST") continue;
        for (const QJsonValue &key : QJsonDocument::fromJson(request.body).object().value("keys").toArray())
            keys.append(key.toString());
    }
    return keys;
}
} // namespace

// The notification router's delegate half: its categories and presentation, and its answers to a
// click, the Join action and a dismissal, with the handled mark sent to a fake web service.
class tst_NotificationRouter : public QObject
{
    Q_OBJECT
private slots:
    void installRegistersTheCategories();
    void presentsEveryNotification();
    void responses_data();
    void responses();
    void theLinkOpensWithoutWaitingForTheMark();
};

void tst_NotificationRouter::installRegistersTheCategories()
{
    FakeNotificationCenter centre;
    // A category is present beforehand so that the comparison below shows install() replacing the
    // set, not adding to it.
    centre.setCategories({NotificationCategory{QStringLiteral("old"), {}, false}});
    NotificationRouter &router = NotificationRouter::shared();
    QCOMPARE(&router, &NotificationRouter::notices());
    router.install(centre);
    QCOMPARE(centre.delegate(), &router);
    const NotificationAction join{QStringLiteral("tc.join"), QStringLiteral("Join"), true};
    // QList equality includes order, so the category with the Join action must come first.
    QCOMPARE(centre.categories(),
             (QList<NotificationCategory>{{QStringLiteral("tc.meeting.join"), {join}, true},
                                          {QStringLiteral("tc.meeting"), {}, true}}));
}

void tst_NotificationRouter::presentsEveryNotification()
{
    const NotificationPresentations all = NotificationPresentations(NotificationPresentation::banner) |
                                          NotificationPresentation::list | NotificationPresentation::sound;
    // A foreign category and an empty one are included to show that presentation does not depend
    // on the category.
    for (const QString &category : {QStringLiteral("tc.meeting"), QStringLiteral("tc.meeting.join"),
                                    QStringLiteral("someone.else"), QString()}) {
        NotificationRequest request;
        request.content.categoryIdentifier = category;
        QCOMPARE(NotificationRouter::shared().willPresent(request), all);
    }
}

void tst_NotificationRouter::responses_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("pendingOpen"); // empty: left unset
    QTest::addColumn<QStringList>("marked");  // share keys sent, counted and kept

    const QString key = QStringLiteral("work:e.ics|2026-06-17T13:00:00.000Z");
    const QString zoom = QStringLiteral("https://us02web.zoom.us/j/812");
    const QString dismiss = QString::fromLatin1(NotificationResponse::dismissAction);
    const QString click = QString::fromLatin1(NotificationResponse::defaultAction);
    const QString join = QStringLiteral("tc.join");
    // The link is present yet nothing may open: the action decides, not the link.
    QTest::addRow("a dismissal of share abc")
        << dismiss << QVariantMap{{"key", key}, {"share", "abc"}, {"join", zoom}} << QStringList()
        << QString() << QStringList{"abc"};
    QTest::addRow("a click with an https link")
        << click << QVariantMap{{"key", key}, {"share", "abc"}, {"join", zoom}} << QStringList{zoom}
        << QString() << QStringList{"abc"};
    QTest::addRow("Join on HTTPS") << join
                                   << QVariantMap{{"key", key},
                                                  {"share", "abc"},
                                                  {"join", "HTTPS://us02web.zoom.us/j/812"}}
                                   << QStringList{zoom} << QString() << QStringList{"abc"};
    // Handing over means the key lands in pendingOpen and openMeeting fires, with no link opened;
    // the share is still marked.
    QTest::addRow("Join on http: hands over")
        << join << QVariantMap{{"key", key}, {"share", "abc"}, {"join", "http://x.example/j"}}
        << QStringList() << key << QStringList{"abc"};
    QTest::addRow("a click without a link hands over")
        << click << QVariantMap{{"key", key}, {"share", "abc"}} << QStringList() << key << QStringList{"abc"};
    QTest::addRow("an unreadable link hands over")
        << click << QVariantMap{{"key", key}, {"share", "abc"}, {"join", "https://exa mple.com/%zz"}}
        << QStringList() << key << QStringList{"abc"};
    // The key is not used in place of the empty share, and the link still opens.
    QTest::addRow("the sample: an empty share sends no mark")
        << join
        << QVariantMap{{"key", "test|803239080"}, {"share", ""}, {"join", "https://zoom.us/j/123456789"}}
        << QStringList{"https://zoom.us/j/123456789"} << QString() << QStringList();
    // With nothing to open, hand over or mark, the completion callback must still run.
    QTest::addRow("no key and no link")
        << click << QVariantMap{{"share", ""}} << QStringList() << QString() << QStringList();
    QTest::addRow("another action only marks")
        << QStringLiteral("snooze") << QVariantMap{{"key", key}, {"share", "abc"}, {"join", zoom}}
        << QStringList() << QString() << QStringList{"abc"};
}

void tst_NotificationRouter::responses()
{
    QFETCH(QString, action);
    QFETCH(QVariantMap, info);
    QFETCH(QStringList, opened);
    QFETCH(QString, pendingOpen);
    QFETCH(QStringList, marked);
    WindowWorld world;
    routerWebService(world);
    OpenedLinks links;
    NotificationRouter::pendingOpen.reset();
    NotificationRouter::pendingMatch.reset();
    QSignalSpy posted(&NotificationRouter::notices(), &NotificationRouter::openMeeting);
    // Usage may already hold entries from earlier rows, so only the difference counts: {"abc"}
    // needs 1, an empty list 0.
    const int counted = int(Usage::recorded().count(QStringLiteral("alerts.handled")));

    bool done = false;
    NotificationRouter::shared().didReceive(routerResponse(action, info), [&] { done = true; });
    QVERIFY(QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs));

    QCOMPARE(links.opened, opened);
    QCOMPARE(NotificationRouter::pendingOpen,
             pendingOpen.isEmpty() ? std::nullopt : std::optional<QString>(pendingOpen));
    QCOMPARE(posted.size(), pendingOpen.isEmpty() ? 0 : 1);
    QCOMPARE(NotificationRouter::pendingMatch.has_value(), false);
    QCOMPARE(routerPostedKeys(world), marked);
    QCOMPARE(int(Usage::recorded().count(QStringLiteral("alerts.handled"))) - counted, int(marked.size()));
    for (const QString &share : marked)
        QVERIFY(HandledSync::cached().contains(share));
    // Other rows mark "abc", so this also relies on the row starting with no cached marks.
    if (marked.isEmpty()) QVERIFY(HandledSync::cached().isEmpty());
    NotificationRouter::pendingOpen.reset();
}

void tst_NotificationRouter::theLinkOpensWithoutWaitingForTheMark()
{
    WindowWorld world;
    routerWebService(world, 10000);
    OpenedLinks links;
    const QString zoom = QStringLiteral("https://us02web.zoom.us/j/812");
    bool done = false;
    NotificationRouter::shared().didReceive(
        routerResponse(QStringLiteral("tc.join"), {{"key", "k|1"}, {"share", "held"}, {"join", zoom}}),
        [&] { done = true; });
    // At once: the link is open and the mark kept and counted, while its send waits on the service.
    QCOMPARE(links.opened, QStringList{zoom});
    // No event loop has run since didReceive() returned, so these checks pass only if the router
    // does this work before returning.
    QVERIFY(HandledSync::cached().contains(QStringLiteral("held")));
    QCOMPARE(Usage::recorded().constLast(), QStringLiteral("alerts.handled"));
    QVERIFY(QTest::qWaitFor([&] { return !world.web.requestsTo(routerHandledPath).isEmpty(); },
                            tessel::test::mustComeMs));
    // Checked only once the request has reached the service; earlier, an unset `done` would not
    // show that completion waits for the reply.
    QVERIFY(!done);
    // The response ends once the send has ended.
    QVERIFY(QTest::qWaitFor([&] { return done; }, tessel::test::mustComeMs));
}

QTEST_MAIN(tst_NotificationRouter)
#include "tst_NotificationRouter.moc"
