/*
 * Sends real HTTP requests from QNetworkAccessManager to FakeServer and checks the replies and
 * what the server recorded. Each test has its own server, so neither carries over. Replies are set
 * up before the request goes out, and QSignalSpy::wait then runs the event loop until the request
 * finishes.
 */
#include "support/FakeServer.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>

using tessel::test::FakeReply;
using tessel::test::FakeServer;

// The fake web service that the network tests talk to.
class tst_FakeServer : public QObject
{
    Q_OBJECT
private slots:
    void roundTripRecordsTheRequest()
    {
        FakeServer server;
        QVERIFY(server.listening());
        server.on("POST", QStringLiteral("/api/x"), FakeReply::json(R"({"ok":true})", 201));
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/api/x?a=1")));
        request.setRawHeader("Authorization", "Bearer t");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = nam.post(request, QByteArray(R"({"hello":1})"));
        // Set up before the event loop runs again, so the finished signal can't be missed.
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(tessel::test::mustComeMs));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(reply->readAll(), QByteArray(R"({"ok":true})"));
        QCOMPARE(server.requests().size(), 1);
        const auto seen = server.requests().first();
        QCOMPARE(seen.method, QByteArray("POST"));
        // The path is recorded without "?a=1", which is kept apart in query.
        QCOMPARE(seen.path, QStringLiteral("/api/x"));
        QCOMPARE(seen.query.queryItemValue(QStringLiteral("a")), QStringLiteral("1"));
        // Sent as "Authorization" but looked up in lower case, the form in which the server keeps
        // header names.
        QCOMPARE(seen.headers.value("authorization"), QByteArray("Bearer t"));
        QCOMPARE(seen.body, QByteArray(R"({"hello":1})"));
        reply->deleteLater();
    }

    void sequenceThenUnknownPath()
    {
        FakeServer server;
        server.onSequence("GET", QStringLiteral("/s"), {FakeReply::text("one", 500), FakeReply::text("two")});
        QNetworkAccessManager nam;
        QList<int> statuses;
        // "/s" is asked for once more than it has replies, to show that the last one repeats: 500,
        // 200, 200. The unknown path then gives 404.
        for (const QString &path :
             {QStringLiteral("/s"), QStringLiteral("/s"), QStringLiteral("/s"), QStringLiteral("/nope")}) {
            QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(server.baseUrl() + path)));
            QSignalSpy done(reply, &QNetworkReply::finished);
            QVERIFY(done.wait(tessel::test::mustComeMs));
            statuses << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
        }
        QCOMPARE(statuses, (QList<int>{500, 200, 200, 404}));
    }

    void delayedAndNeverAnsweredReplies()
    {
        FakeServer server;
        FakeReply slow = FakeReply::text("late");
        slow.delayMs = 300;
        server.on("GET", QStringLiteral("/slow"), slow);
        server.on("GET", QStringLiteral("/never"), FakeReply::noAnswer());
        QNetworkAccessManager nam;
        QElapsedTimer clock;
        clock.start();
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/slow"))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(tessel::test::mustComeMs));
        // Below the 300 ms set, because timers may fire a little early.
        QVERIFY(clock.elapsed() >= 250);
        QCOMPARE(reply->readAll(), QByteArray("late"));

        QNetworkRequest never(QUrl(server.baseUrl() + QStringLiteral("/never")));
        // The server never ends this request, so the client's own timeout has to, after 400 ms.
        never.setTransferTimeout(400);
        QNetworkReply *held = nam.get(never);
        QSignalSpy heldDone(held, &QNetworkReply::finished);
        QVERIFY(heldDone.wait(tessel::test::mustComeMs));
        // Qt reports a transfer timeout as a cancelled operation.
        QCOMPARE(held->error(), QNetworkReply::OperationCanceledError);
        // Counts "/slow" and "/never": a request left without an answer is recorded too.
        QVERIFY(server.waitForRequests(2));
    }
};

QTEST_MAIN(tst_FakeServer)
#include "tst_FakeServer.moc"
