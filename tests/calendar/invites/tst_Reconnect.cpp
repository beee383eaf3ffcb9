/*
 * Pins down which address the reconnect flow starts with and which sentence its return address
 * earns. The start tests build a WindowWorld, optionally seed a session, then call startNow, which
 * turns the callback of Reconnect::startURL into a return value. The result is either the address
 * offered by the hand-off endpoint or the fallback from Reconnect::page(), and the recorded
 * requests show what was sent to get there. The outcome tests need no world, since they pass a URL
 * straight in and compare text.
 */
#include "calendar/invites/Reconnect.h"
#include "calendar/shell/WindowTestWorld.h"

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::FakeReply;
using tessel::test::WindowWorld;

namespace {
const QString handoffPath = QStringLiteral("/api/native/handoff");

// Waits inside the test until the callback has filled the local answer, with the event loop
// running so that network replies can arrive.
QUrl startNow(bool testRun)
{
    std::optional<QUrl> answer;
    Reconnect::startURL(testRun, [&](const QUrl &url) { answer = url; });
    // qFail records the failure but does not leave this function, so a value must still be
    // returned after it.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, tessel::test::mustComeMs))
        QTest::qFail("the reconnect address never came", __FILE__, __LINE__);
    // The placeholder equals no address the tests expect, so after a timeout the caller's
    // comparison fails too.
    return answer.value_or(QUrl(QStringLiteral("test:no-answer")));
}
} // namespace

// The reconnect page's address, the hand-off address it prefers, and the sentence for the return.
class tst_Reconnect : public QObject
{
    Q_OBJECT
private slots:
    void testRunAnswersThePage();
    void withoutSessionAnswersThePage();
    void handoffAnswers_data();
    void handoffAnswers();
    void outcome_data();
    void outcome();
};

void tst_Reconnect::testRunAnswersThePage()
{
    WindowWorld world;
    // The session is valid for another hour, so a missing login cannot be the reason the page is
    // answered: the testRun flag alone decides.
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    const QUrl page = startNow(true);
    QCOMPARE(page, QUrl(world.web.baseUrl() + QStringLiteral("/native/open?to=reconnect")));
    QCOMPARE(Reconnect::page(), page);
    // The answer may come before a stray request would reach the fake service. The short wait lets
    // such a request show up before the list is checked for being empty.
    QTest::qWait(50);
    QVERIFY(world.web.requests().isEmpty());
    QCOMPARE(QString::fromLatin1(Reconnect::scheme), QStringLiteral("tesselcalendar"));
}

void tst_Reconnect::withoutSessionAnswersThePage()
{
    WindowWorld world; // no keyring, nothing stored
    QCOMPARE(startNow(false), Reconnect::page());
    QVERIFY(world.web.requests().isEmpty());
    QVERIFY(world.hub.requests().isEmpty());
}

// A row is opened only when the status is 200 and the url is a text on the web service's own
// origin. The other rows expect the plain page. Addresses use placeholders because the service's
// port is known only once the test body has built its world.
void tst_Reconnect::handoffAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("url"); // "{web}" stands for the web service's origin
    QTest::addColumn<bool>("opened");
    QTest::addRow("own host") << 200 << QStringLiteral("{web}/native/open?to=reconnect&h=abc") << true;
    QTest::addRow("other host") << 200 << QStringLiteral("http://evil.example/steal") << false;
    // Turns into an https address on the service's own port, so that host and port alone are not
    // enough to be accepted.
    QTest::addRow("same host, other scheme") << 200 << QStringLiteral("{scheme}") << false;
    // An empty column makes the test body send the number 12 as url, which is why the empty text
    // below needs a marker of its own.
    QTest::addRow("not a text") << 200 << QString() << false;
    QTest::addRow("empty text") << 200 << QStringLiteral("{empty}") << false;
    // The address is on the right origin, so only the status can cause the rejection here and in
    // the next row.
    QTest::addRow("401 keeps the session") << 401 << QStringLiteral("{web}/x") << false;
    QTest::addRow("500") << 500 << QStringLiteral("{web}/x") << false;
}

void tst_Reconnect::handoffAnswers()
{
    QFETCH(int, status);
    QFETCH(QString, url);
    QFETCH(bool, opened);
    WindowWorld world;
    world.seedSession(QStringLiteral("sess"), HandledSync::expiryText(world.nowSeconds() + 3600));
    QString address = url;
    address.replace(QStringLiteral("{web}"), world.web.baseUrl());
    address.replace(QStringLiteral("{scheme}"),
                    QStringLiteral("https://127.0.0.1:%1/x").arg(world.web.port()));
    QJsonObject body;
    if (url == QLatin1String("{empty}"))
        body.insert(QStringLiteral("url"), QString());
    else if (!url.isEmpty())
        body.insert(QStringLiteral("url"), address);
    else
        body.insert(QStringLiteral("url"), 12);
    // The reply has to be registered before startNow, because the request goes out during that
    // call.
    world.web.on("POST", handoffPath,
                 FakeReply::json(QJsonDocument(body).toJson(QJsonDocument::Compact), status));

    const QUrl answer = startNow(false);
    QCOMPARE(answer, opened ? QUrl(address) : Reconnect::page());
    const auto sent = world.web.requestsTo(handoffPath);
    // QCOMPARE returns from the test on a mismatch, so first() below is reached only with exactly
    // one request in the list.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().headers.value("authorization"), QByteArray("Bearer sess"));
    QCOMPARE(sent.first().headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(),
             QJsonObject({{QStringLiteral("to"), QStringLiteral("reconnect")}}));
    // Checked for each row, so a 401 from this endpoint must not remove the stored session.
    QCOMPARE(HandledSync::KC::read(QStringLiteral("tc.session")), QStringLiteral("sess"));
}

// The first accounts value decides when there is one; connected counts only if accounts is absent
// or has no value at all.
void tst_Reconnect::outcome_data()
{
    QTest::addColumn<QString>("returned");
    QTest::addColumn<QString>("sentence");
    const QString connected = QString::fromLatin1(Reconnect::connectedSentence);
    const QString unfinished = QString::fromLatin1(Reconnect::unfinishedSentence);
    QTest::addRow("added") << QStringLiteral("tesselcalendar://reconnect?accounts=added") << connected;
    QTest::addRow("already") << QStringLiteral("tesselcalendar://reconnect?accounts=already") << connected;
    // Without an equals sign accounts counts as having no value, so connected decides. With
    // "accounts=" further down, the value is present but empty and the result is unfinished.
    QTest::addRow("no value with connected")
        << QStringLiteral("tesselcalendar://reconnect?accounts&connected") << connected;
    QTest::addRow("connected alone") << QStringLiteral("tesselcalendar://reconnect?connected=1") << connected;
    QTest::addRow("empty value even with connected")
        << QStringLiteral("tesselcalendar://reconnect?accounts=&connected=1") << unfinished;
    QTest::addRow("full with connected")
        << QStringLiteral("tesselcalendar://reconnect?accounts=full&connected=1")
        << QString::fromLatin1(Reconnect::fullSentence);
    QTest::addRow("scope") << QStringLiteral("tesselcalendar://reconnect?accounts=scope")
                           << QString::fromLatin1(Reconnect::scopeSentence);
    // The host is "r" here instead of "reconnect", and the sentence still follows from the query
    // alone.
    QTest::addRow("first accounts wins") << QStringLiteral("tesselcalendar://r?accounts=scope&accounts=added")
                                         << QString::fromLatin1(Reconnect::scopeSentence);
    QTest::addRow("matching is exact")
        << QStringLiteral("tesselcalendar://reconnect?accounts=Added") << unfinished;
    QTest::addRow("no query") << QStringLiteral("tesselcalendar://reconnect") << unfinished;
    // %61 is the letter a, so the value has to be decoded to "added" before it is compared.
    QTest::addRow("encoded value") << QStringLiteral("tesselcalendar://reconnect?accounts=%61dded")
                                   << connected;
}

void tst_Reconnect::outcome()
{
    QFETCH(QString, returned);
    QFETCH(QString, sentence);
    QCOMPARE(Reconnect::outcome(QUrl(returned)), sentence);
}

QTEST_GUILESS_MAIN(tst_Reconnect)
#include "tst_Reconnect.moc"
