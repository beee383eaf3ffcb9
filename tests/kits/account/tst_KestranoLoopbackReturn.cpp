/*
 * Checks the one-shot loopback listener with the test in the owner's place, first its request
 * reading, pages and response bytes, then a started listener over real sockets. startListener()
 * ties a listener to an Owner record, which the listener's thread fills under a mutex while the
 * test waits. A code goes to the owner and its connection stays open until the owner replies,
 * whereas a hub error, the end of the lifetime or a newer listener ends the attempt with one
 * answer. Only one listener is current at a time, so cleanup() retires it between cases.
 */
#include "LoopbackClient.h"
#include "kits/account/KestranoLoopbackReturn.h"

#include <QMutex>
#include <QTest>
#include <QUrl>

using namespace tessel;
using RequestKind = KestranoLoopbackReturn::RequestKind;
using Request = KestranoLoopbackReturn::Request;

namespace {
// What one listener told its owner, filled from the listener thread.
struct Owner
{
    // Taken by each callback that startListener() installs, since they write from the listener's
    // thread while the test reads.
    QMutex lock;
    QStringList codes;
    // Filled together with codes, so equal positions belong together. Calling an entry is what
    // releases the browser connection that is held open for that code.
    QList<KestranoLoopbackReturn::Reply> replies;
    // Counts how often the attempt was ended through the completion. A code handed to the owner
    // does not count.
    int answers = 0;
    std::optional<QString> token;
    std::optional<QString> error;
    std::optional<QString> address;
    // Tells a start that has not reported yet from one that reported no address; address is empty
    // in both.
    bool ready = false;

    int answerCount()
    {
        // QMutex is not recursive by default, so a caller that already holds the lock would block
        // here for good.
        QMutexLocker l(&lock);
        return answers;
    }
};

// Returns only once the listener has reported its address, so callers can read the port straight
// away. The default app name contains markup, which lets the tests over the wire see whether the
// pages escape it.
std::shared_ptr<KestranoLoopbackReturn>
startListener(const std::shared_ptr<Owner> &owner, double lifetime = 600,
              const QString &appName = QStringLiteral("Tessel <b>C</b>"))
{
    // The callbacks share ownership of the record, so it stays valid for the listener's thread
    // even when a failed check ends the test early.
    auto listener = KestranoLoopbackReturn::create(
        QStringLiteral("S1"), appName, lifetime,
        [owner](const QString &code, KestranoLoopbackReturn::Reply reply) {
            QMutexLocker l(&owner->lock);
            owner->codes << code;
            owner->replies << reply;
        },
        [owner](std::optional<QString> token, std::optional<QString> error) {
            QMutexLocker l(&owner->lock);
            ++owner->answers;
            owner->token = token;
            owner->error = error;
        });
    listener->start([owner](std::optional<QString> address) {
        QMutexLocker l(&owner->lock);
        owner->address = address;
        owner->ready = true;
    });
    const bool reported = QTest::qWaitFor(
        [&] {
            QMutexLocker l(&owner->lock);
            return owner->ready;
        },
        tessel::test::mustComeMs);
    // Ends the whole test program, because QVERIFY returns without a value and this function has
    // to return a listener. Going on without an address would fail in portOf() instead.
    if (!reported || !owner->address) qFatal("the loopback listener did not report an address");
    return listener;
}

quint16 portOf(const Owner &owner)
{
    // Needs an address that is set, which holds once startListener() has returned.
    return quint16(QUrl(*owner.address).port());
}
} // namespace

// The one-shot loopback listener, driven over raw sockets.
class tst_KestranoLoopbackReturn : public QObject
{
    Q_OBJECT
private slots:
    // Runs after failed cases too, so a listener or a shortened idle limit does not leak into the
    // next one. Setting 0 brings back the built-in limit, which
    // idleConnectionIsCutAfterTheIdleLimit() expects to find as 10000.
    void cleanup()
    {
        KestranoLoopbackReturn::retireCurrent();
        KestranoLoopbackReturn::setIdleLimitForTesting(0);
    }

    // The rows fix the order of the checks. Method, version, Host and path come first and give
    // "other"; then the state, where missing, empty and foreign are all wrongState; only then are
    // the code and the error read.
    void verdicts_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<Request>("expected");
        // The heads are passed without the blank line that ends them on the wire.
        const QString host = QStringLiteral("\r\nHost: 127.0.0.1:50123");
        const Request code{RequestKind::code, QStringLiteral("c")};
        // A default Request means that this is not the sign-in coming back. Over the wire it gets
        // a bare 404, while wrongState gets a 400 with a page.
        const Request other{};
        const Request wrong{RequestKind::wrongState, {}};
        QTest::addRow("control") << "GET /kestrano-auth?state=S1&code=c HTTP/1.1" + host << code;
        QTest::addRow("several spaces") << "GET   /kestrano-auth?state=S1&code=c    HTTP/1.1" + host << code;
        QTest::addRow("HTTP/1.0") << "GET /kestrano-auth?state=S1&code=c HTTP/1.0" + host << code;
        QTest::addRow("lower-case method") << "get /kestrano-auth?state=S1&code=c HTTP/1.1" + host << other;
        QTest::addRow("POST") << "POST /kestrano-auth?state=S1&code=c HTTP/1.1" + host << other;
        QTest::addRow("HTTP/2") << "GET /kestrano-auth?state=S1&code=c HTTP/2" + host << other;
        // The Host value must equal the address and port the listener gave out. The name localhost
        // is turned away even though it leads to the same machine.
        QTest::addRow("Host localhost")
            << QStringLiteral("GET /kestrano-auth?state=S1&code=c HTTP/1.1\r\nHost: localhost:50123")
            << other;
        QTest::addRow("Host another port")
            << QStringLiteral("GET /kestrano-auth?state=S1&code=c HTTP/1.1\r\nHost: 127.0.0.1:50124")
            << other;
        QTest::addRow("Host another host")
            << QStringLiteral("GET /kestrano-auth?state=S1&code=c HTTP/1.1\r\nHost: example.com:50123")
            << other;
        QTest::addRow("no Host") << QStringLiteral(
                                        "GET /kestrano-auth?state=S1&code=c HTTP/1.1\r\nAccept: */*")
                                 << other;
        // The header's name is matched without regard to case, and tabs and spaces around its
        // value are dropped.
        QTest::addRow("HOST in capitals, tabs and spaces")
            << QStringLiteral("GET /kestrano-auth?state=S1&code=c HTTP/1.1\r\nHOST: \t127.0.0.1:50123 \t")
            << code;
        QTest::addRow("look-alike path") << "GET /kestrano-authx?state=S1&code=c HTTP/1.1" + host << other;
        QTest::addRow("icon") << "GET /favicon.ico HTTP/1.1" + host << other;
        // The path is decoded before it is compared, so %2D counts as the hyphen it stands for.
        QTest::addRow("percent-encoded hyphen")
            << "GET /kestrano%2Dauth?state=S1&code=c HTTP/1.1" + host << code;
        QTest::addRow("no state") << "GET /kestrano-auth?code=c HTTP/1.1" + host << wrong;
        QTest::addRow("empty state") << "GET /kestrano-auth?state=&code=c HTTP/1.1" + host << wrong;
        QTest::addRow("state without value") << "GET /kestrano-auth?state&code=c HTTP/1.1" + host << wrong;
        QTest::addRow("another sign-in's state")
            << "GET /kestrano-auth?state=S2&code=c HTTP/1.1" + host << wrong;
        // With the right state but neither a code nor an error there is nothing to act on, so the
        // listener keeps waiting instead of ending the attempt.
        QTest::addRow("right state, nothing else") << "GET /kestrano-auth?state=S1 HTTP/1.1" + host << other;
        QTest::addRow("empty code, no error") << "GET /kestrano-auth?state=S1&code= HTTP/1.1" + host << other;
        // The words are form-encoded, so each plus sign becomes a space: The+user+said+no reads as
        // "The user said no".
        QTest::addRow("form-encoded error words")
            << "GET /kestrano-auth?state=S1&error=x&error_description=The+user+said+no HTTP/1.1" + host
            << Request{RequestKind::hubError, QStringLiteral("The user said no")};
        QTest::addRow("error only") << "GET /kestrano-auth?state=S1&error=access_denied HTTP/1.1" + host
                                    << Request{RequestKind::hubError, QStringLiteral("access_denied")};
        // A description that is present takes precedence over the error even when it is empty,
        // which leaves no error text and so no hubError.
        QTest::addRow("empty description hides the error")
            << "GET /kestrano-auth?state=S1&error_description=&error=access_denied HTTP/1.1" + host << other;
        // The error stands first in the query, so this shows that precedence and not position
        // decides.
        QTest::addRow("code wins over an error")
            << "GET /kestrano-auth?state=S1&error=x&code=c HTTP/1.1" + host << code;
    }
    void verdicts()
    {
        QFETCH(QString, head);
        QFETCH(Request, expected);
        QCOMPARE(
            KestranoLoopbackReturn::verdict(head, QStringLiteral("S1"), QStringLiteral("127.0.0.1:50123")),
            expected);
    }

    void pagesAndEscaping()
    {
        const QString name = QStringLiteral("A<b>&\"'");
        // Each special character is escaped exactly once: the ampersand that &lt; brings in must
        // not itself turn into &amp;lt;.
        QCOMPARE(KestranoLoopbackReturn::escape(name), QStringLiteral("A&lt;b&gt;&amp;&quot;&#39;"));
        const QString signedIn = KestranoLoopbackReturn::page(KestranoLoopbackReturn::Page::signedIn, name);
        QVERIFY(signedIn.startsWith(QStringLiteral("<!doctype html><html lang=\"en\">")));
        QVERIFY(!signedIn.contains(QStringLiteral("A<b>")));
        QVERIFY(signedIn.contains(
            QStringLiteral("<h1>You\u2019re signed in to A&lt;b&gt;&amp;&quot;&#39;</h1>")));
        QVERIFY(signedIn.contains(QStringLiteral("<body class=\"ok\">")));
        QVERIFY(signedIn.contains(QStringLiteral("M14 23.5l6 6 11-13")));
        QVERIFY(signedIn.contains(QStringLiteral("<footer>Kestrano account</footer>")));
        // The script replaces the address in the browser's history with the bare path, so the code
        // and the state do not stay visible there.
        QVERIFY(signedIn.contains(QStringLiteral("history.replaceState(null,\"\",\"/kestrano-auth\")")));
        const QString failed =
            KestranoLoopbackReturn::page(KestranoLoopbackReturn::Page::failed, QStringLiteral("T"));
        QVERIFY(failed.contains(QStringLiteral("<h1>Sign-in didn\u2019t finish</h1>")));
        QVERIFY(
            failed.contains(QStringLiteral("<p>Go back to T and choose Continue with Kestrano again.</p>")));
        QVERIFY(failed.contains(QStringLiteral("<body class=\"warn\">")));
        const QString elsewhere =
            KestranoLoopbackReturn::page(KestranoLoopbackReturn::Page::notThisWindow, QStringLiteral("T"));
        QVERIFY(elsewhere.contains(QStringLiteral("<h1>This link isn\u2019t for this sign-in</h1>")));
        QVERIFY(elsewhere.contains(QStringLiteral("<p>Go back to T and start the sign-in there.</p>")));
    }

    void responseHeadIsExact()
    {
        // The whole head is compared byte for byte, so a changed, added or reordered header fails
        // here. The policy has to allow inline style and script, because the page's own script is
        // inline.
        const QByteArray response = KestranoLoopbackReturn::response(404, QString());
        QCOMPARE(response,
                 QByteArray("HTTP/1.1 404 Not Found\r\n"
                            "Content-Type: text/html; charset=utf-8\r\n"
                            "Content-Length: 0\r\n"
                            "Cache-Control: no-store\r\n"
                            "Referrer-Policy: no-referrer\r\n"
                            "X-Content-Type-Options: nosniff\r\n"
                            "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; "
                            "script-src 'unsafe-inline'\r\n"
                            "Connection: close\r\n\r\n"));
        QVERIFY(KestranoLoopbackReturn::response(410, QStringLiteral("\u2019"))
                    .startsWith("HTTP/1.1 410 Gone\r\n"));
        // The length counts UTF-8 bytes, not characters: U+2019 is one character but three bytes.
        // A length of 1 would make the browser cut the page short.
        QVERIFY(KestranoLoopbackReturn::response(410, QStringLiteral("\u2019"))
                    .contains("Content-Length: 3\r\n"));
    }

    void readyGivesTheCallbackAddress()
    {
        auto owner = std::make_shared<Owner>();
        auto listener = startListener(owner);
        QVERIFY(owner->address);
        QVERIFY(owner->address->startsWith(QStringLiteral("http://127.0.0.1:")));
        QVERIFY(owner->address->endsWith(QStringLiteral("/kestrano-auth")));
        QVERIFY(portOf(*owner) != 0);
        QVERIFY(listener->isCurrent());
    }

    // Neither a foreign state nor a foreign Host uses up the attempt: the listener stays current
    // and the owner hears nothing, so the real browser can still come back afterwards.
    void refusalsOverTheWire()
    {
        auto owner = std::make_shared<Owner>();
        auto listener = startListener(owner);
        const quint16 port = portOf(*owner);
        const test::RawReply wrong =
            test::rawRequest(port, test::getRequest("/kestrano-auth?state=S2&code=c", port));
        QCOMPARE(wrong.status(), 400);
        QVERIFY(wrong.body().contains(QStringLiteral("This link isn\u2019t for this sign-in")));
        QVERIFY(wrong.body().contains(QStringLiteral("Tessel &lt;b&gt;C&lt;/b&gt;")));
        // The page contains typographic apostrophes, so its byte size is larger than its character
        // count and the header has to use the former.
        QVERIFY(wrong.head().contains("Content-Length: " + QByteArray::number(wrong.body().toUtf8().size()) +
                                      "\r\n"));
        const test::RawReply other =
            test::rawRequest(port, "GET /kestrano-auth?state=S1&code=c HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QCOMPARE(other.status(), 404);
        QVERIFY(other.body().isEmpty());
        QVERIFY(listener->isCurrent());
        QCOMPARE(owner->answerCount(), 0);
    }

    void codeIsHeldUntilTheOwnerReplies_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addRow("exchange worked") << true;
        QTest::addRow("exchange failed") << false;
    }
    void codeIsHeldUntilTheOwnerReplies()
    {
        QFETCH(bool, signedIn);
        auto owner = std::make_shared<Owner>();
        auto listener = startListener(owner);
        const quint16 port = portOf(*owner);
        // A bare socket is used because the connection has to be watched while it is still
        // unanswered.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(socket.waitForConnected(tessel::test::mustComeMs));
        socket.write(test::getRequest("/kestrano-auth?state=S1&code=the%20code", port));
        QVERIFY(QTest::qWaitFor(
            [&] {
                QMutexLocker l(&owner->lock);
                return !owner->codes.isEmpty();
            },
            tessel::test::mustComeMs));
        // Handing over the code already ends the listener's turn as the current one, although the
        // browser still waits for its page.
        QVERIFY(!listener->isCurrent());
        QVERIFY(!socket.waitForReadyRead(300)); // held open, no answer yet
        // The listener stopped taking new connections.
        const test::RawReply late =
            test::rawRequest(port, test::getRequest("/kestrano-auth?state=S1&code=x", port), 1000);
        QVERIFY(late.bytes.isEmpty());
        KestranoLoopbackReturn::Reply reply;
        {
            QMutexLocker l(&owner->lock);
            // The code reaches the owner decoded: the%20code was sent and "the code" arrives.
            QCOMPARE(owner->codes, QStringList{QStringLiteral("the code")});
            reply = owner->replies.first();
        }
        // Called after the lock is released, so a callback that this might set off can take it.
        reply(signedIn);
        test::RawReply got;
        test::readToClose(socket, got, 3000);
        QCOMPARE(got.status(), signedIn ? 200 : 400);
        QVERIFY(got.body().contains(
            signedIn ? QStringLiteral("You\u2019re signed in to Tessel &lt;b&gt;C&lt;/b&gt;")
                     : QStringLiteral("Sign-in didn\u2019t finish")));
        // The owner did the exchange and knows its result, so the reply only settles the page and
        // the completion is not called as well.
        QCOMPARE(owner->answerCount(), 0);
    }

    void hubErrorEndsTheAttempt()
    {
        auto owner = std::make_shared<Owner>();
        auto listener = startListener(owner);
        const quint16 port = portOf(*owner);
        const test::RawReply got = test::rawRequest(
            port,
            test::getRequest("/kestrano-auth?state=S1&error=x&error_description=The+user+said+no", port));
        QCOMPARE(got.status(), 400);
        QVERIFY(got.body().contains(QStringLiteral("Sign-in didn\u2019t finish")));
        // The page may reach the socket before the completion has been counted, hence the wait.
        QVERIFY(QTest::qWaitFor([&] { return owner->answerCount() == 1; }, tessel::test::mustComeMs));
        QCOMPARE(owner->error, QStringLiteral("The user said no"));
        QVERIFY(!owner->token);
        QVERIFY(!listener->isCurrent());
    }

    void sixteenConnectionsAtOnce()
    {
        auto owner = std::make_shared<Owner>();
        auto listener = startListener(owner);
        const quint16 port = portOf(*owner);
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        for (int i = 0; i < 16; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
            QVERIFY(idle.back()->waitForConnected(tessel::test::mustComeMs));
        }
        // A client counts as connected once the system has completed the handshake, which can be
        // before the listener has picked the connection up. The pause lets it take in all sixteen
        // before the next one arrives.
        QTest::qWait(200);
        // The seventeenth is cut at once, without an answer.
        const test::RawReply extra =
            test::rawRequest(port, test::getRequest("/kestrano-auth?state=S2", port), 1500);
        QVERIFY(extra.bytes.isEmpty());
        // Turning the extra connection away must not cost one of those already open.
        for (auto &socket : idle)
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        // One leaves: a request gets its answer again.
        idle.front()->disconnectFromHost();
        // Erasing destroys the socket, and the pause after it lets the listener notice the free
        // place. Without that the next request could still be counted as the seventeenth.
        idle.erase(idle.begin());
        QTest::qWait(200);
        // The 400 is the usual page for a foreign state, so it proves that the request was read
        // and answered.
        QCOMPARE(test::rawRequest(port, test::getRequest("/kestrano-auth?state=S2", port)).status(), 400);
    }

    // The limit applies to the head without its closing blank line: 16384 bytes still get an
    // answer, while one byte more is cut off.
    void headLimit_data()
    {
        QTest::addColumn<int>("headBytes");
        QTest::addColumn<bool>("answered");
        QTest::addRow("16384-byte head, blank line next") << 16384 << true;
        QTest::addRow("unterminated past 16384 bytes") << 16385 << false;
    }
    void headLimit()
    {
        QFETCH(int, headBytes);
        QFETCH(bool, answered);
        auto owner = std::make_shared<Owner>();
        auto listener = startListener(owner);
        const quint16 port = portOf(*owner);
        QByteArray head =
            "GET /kestrano-auth?state=S2 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
            "\r\nX-Pad: ";
        // The padding makes up for the length of the port. With port 50123 the text so far has 68
        // bytes, so 16316 fill it to 16384.
        head += QByteArray(headBytes - head.size(), 'x');
        QCOMPARE(head.size(), headBytes);
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        QVERIFY(socket.waitForConnected(tessel::test::mustComeMs));
        socket.write(head);
        QVERIFY(socket.waitForBytesWritten(tessel::test::mustComeMs));
        // Keeps the blank line apart from the head, so in the longer case the listener holds 16385
        // bytes with no end in sight when it decides.
        QTest::qWait(200);
        socket.write("\r\n\r\n");
        test::RawReply got;
        test::readToClose(socket, got, 2000);
        // The state is a foreign one, so a head that is accepted gets 400. An empty reply has
        // status 0.
        QCOMPARE(got.status(), answered ? 400 : 0);
        QCOMPARE(got.bytes.isEmpty(), !answered);
    }

    void idleConnectionIsCutAfterTheIdleLimit()
    {
        QCOMPARE(KestranoLoopbackReturn::idleLimit(), 10000);
        constexpr int shortLimitMs = 300;
        // Set before the listener starts, so that its connections come under the short limit.
        KestranoLoopbackReturn::setIdleLimitForTesting(shortLimitMs);
        auto owner = std::make_shared<Owner>();
        auto listener = startListener(owner);
        QTcpSocket socket;
        QElapsedTimer clock;
        // Started before connecting, so the measured time cannot be shorter than the time the
        // listener itself waited.
        clock.start();
        socket.connectToHost(QStringLiteral("127.0.0.1"), portOf(*owner));
        QVERIFY(socket.waitForConnected(tessel::test::mustComeMs));
        test::RawReply got;
        test::readToClose(socket, got, 10000);
        // Shows that the listener closed the connection, and not merely that readToClose() ran out
        // of its own time.
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QVERIFY(got.bytes.isEmpty());
        // Cut by the limit, not before it.
        QVERIFY2(clock.elapsed() >= shortLimitMs, QByteArray::number(clock.elapsed()));
    }

    // A lifetime that runs out answers once with neither a token nor an error, the same answer a
    // replaced listener gives.
    void lifetimeEndsWithNeither()
    {
        auto owner = std::make_shared<Owner>();
        auto listener = startListener(owner, 0.3);
        QVERIFY(QTest::qWaitFor([&] { return owner->answerCount() == 1; }, tessel::test::mustComeMs));
        QVERIFY(!owner->token && !owner->error);
        QVERIFY(!listener->isCurrent());
        const quint16 port = portOf(*owner);
        QTest::qWait(100);
        // State and code are the right ones here, so the silence comes from the closed listener
        // and not from a refused request.
        QVERIFY(test::rawRequest(port, test::getRequest("/kestrano-auth?state=S1&code=c", port), 1000)
                    .bytes.isEmpty());
    }

    void aNewListenerEndsTheOldOne()
    {
        auto first = std::make_shared<Owner>();
        auto second = std::make_shared<Owner>();
        auto one = startListener(first);
        auto two = startListener(second);
        // Checked without waiting: by the time the second listener has reported its address, the
        // first owner must already have its answer.
        QCOMPARE(first->answerCount(), 1);
        QVERIFY(!first->token && !first->error);
        QVERIFY(!one->isCurrent());
        QVERIFY(two->isCurrent());
        KestranoLoopbackReturn::retireCurrent();
        // retireCurrent() has called the completion by the time it returns, so no wait is needed
        // here either.
        QCOMPARE(second->answerCount(), 1);
        QVERIFY(!two->isCurrent());
        // Ended attempts end once: finishing again answers nobody.
        two->finish(QStringLiteral("t"), std::nullopt);
        QCOMPARE(second->answerCount(), 1);
    }

    // Unlike retireCurrent(), abandon() gives up the listener without telling the owner. The pause
    // leaves time for an answer that should not come.
    void abandonAnswersNobody()
    {
        auto owner = std::make_shared<Owner>();
        auto listener = startListener(owner);
        listener->abandon();
        QVERIFY(!listener->isCurrent());
        QTest::qWait(100);
        QCOMPARE(owner->answerCount(), 0);
    }

private:
};

QTEST_MAIN(tst_KestranoLoopbackReturn)
#include "tst_KestranoLoopbackReturn.moc"
