#include "platform/UrlHandoff.h"
#include "support/TempHome.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace tessel;

// Handing a second launch's URL to the running instance.
class tst_UrlHandoff : public QObject
{
    Q_OBJECT
private slots:
    void urlsAmongArguments()
    {
        const QStringList args{
            "tessel-calendar",       "--demo",    "-fixtureCalendar", "TesselCalendar://auth?state=S&code=c",
            "https://example.com/x", "not a url", "tesselcalendar:"};
        const QList<QUrl> urls = UrlHandoff::urlsIn(args, {QStringLiteral("tesselcalendar")});
        QCOMPARE(urls.size(), 2);
        QCOMPARE(urls.first().host(), QStringLiteral("auth"));
    }

    void forwardReachesTheRunningInstance()
    {
        const QString name = m_home.path() + QStringLiteral("/urls.sock");
        QVERIFY(!UrlHandoff::forward({QUrl(QStringLiteral("tesselcalendar://auth?x=1"))}, name, 300));
        QVERIFY(UrlHandoff::shared().listen(name));
        QSignalSpy received(&UrlHandoff::shared(), &UrlHandoff::urlReceived);
        bool forwarded = false;
        // The second launch blocks, so it runs off the main thread here.
        QThread *second = QThread::create([&] {
            forwarded = UrlHandoff::forward({QUrl(QStringLiteral("tesselcalendar://auth?state=S%201&code=c")),
                                             QUrl(QStringLiteral("tesselcalendar://open"))},
                                            name);
        });
        second->start();
        QVERIFY(QTest::qWaitFor([&] { return second->isFinished(); }, 5000));
        delete second;
        QVERIFY(forwarded);
        QCOMPARE(received.count(), 2);
        QCOMPARE(received.at(0).at(0).toUrl(),
                 QUrl(QStringLiteral("tesselcalendar://auth?state=S%201&code=c")));
        UrlHandoff::shared().close();
        QVERIFY(!UrlHandoff::shared().isListening());
    }

    void secondListenerIsRefusedWhileTheFirstLives()
    {
        const QString name = m_home.path() + QStringLiteral("/taken.sock");
        QLocalServer running; // the instance that launched first
        QVERIFY(running.listen(name));
        QVERIFY(!UrlHandoff::shared().listen(name));
        QVERIFY(!UrlHandoff::shared().isListening());
        // The first listener keeps its socket: a later launch still reaches it.
        QLocalSocket later;
        later.connectToServer(name);
        QVERIFY(later.waitForConnected(1000));
        QVERIFY(running.waitForNewConnection(1000));
    }

    void staleSocketIsReplaced()
    {
        const QString name = m_home.path() + QStringLiteral("/stale.sock");
        {
            QLocalServer dead;
            QVERIFY(dead.listen(name));
        } // closed: a file may remain, nobody answers
        QVERIFY(UrlHandoff::shared().listen(name));
        UrlHandoff::shared().close();
    }

private:
    test::TempHome m_home;
};

QTEST_MAIN(tst_UrlHandoff)
#include "tst_UrlHandoff.moc"
