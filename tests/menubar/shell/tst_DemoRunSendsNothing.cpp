#include "calendar/home/HomeView.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/store/EventStore.h"
#include "kits/account/KestranoPro.h"
#include "menubar/feed/AccountDoor.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/shell/AppDelegate.h"
#include "platform/CallLog.h"
#include "platform/Keychain.h"
#include "platform/MemoryKeychain.h"
#include "support/FakeServer.h"
#include "support/SlowKeychain.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

using namespace tessel;
using namespace tessel::menubar;
using test::FakeReply;

namespace {
// A two-piece account token with the given claims.
QString accountToken(const QJsonObject &claims)
{
    return QString::fromLatin1(
               QJsonDocument(claims)
                   .toJson(QJsonDocument::Compact)
                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".c2ln");
}
} // namespace

// A run with "--demo" (here TC_DEMO=1) launched as the entry launches it, beside a keyring item that
// the account kit and the calendar window would trade, a session old enough to renew and a calendar
// folder, and with the account service and the product's web service both on a fake server that
// answers every request: nothing reaches either, from the tray face or from the calendar window.
class tst_DemoRunSendsNothing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(test::VdirFixture::install(calendar::EventStore::mainRoot()));
        QVERIFY(m_services.listening() && m_others.listening());
        for (const char *name : {"TESSEL_HUB_URL", "TESSEL_WEB_URL"})
            qputenv(name, m_services.baseUrl().toUtf8());
        // The rest of the program's services answer elsewhere; they are not counted.
        for (const char *name : {"TESSEL_FEEDBACK_URL", "TESSEL_AI_URL", "TESSEL_UPDATE_FEED_URL",
                                 "TESSEL_WEATHER_URL", "TESSEL_PLACES_URL"})
            qputenv(name, m_others.baseUrl().toUtf8());
        qputenv("TC_DEMO", "1");
        const QByteArray ok = R"({"sso_token":"sso-1","account_token":"acct.renewed","sess":"s"})";
        for (const QString &path :
             {QStringLiteral("/native/handoff"), QStringLiteral("/native/renew"),
              QStringLiteral("/native/web-handoff"), QStringLiteral("/auth/kestrano/keyring")})
            m_services.on("POST", path, FakeReply::json(ok));
        m_keychain =
            std::make_shared<MemoryKeychain>(QStringLiteral("KESTRANO01.com.kestrano.tessel.calendar.mac"));
        Keychain::setBackend(m_keychain);
        KestranoPro::forgetKeyringAccessGroupForTests();
        Keychain::add(KeychainItem{QStringLiteral("app.kestrano.keyring"), QStringLiteral("keyring"),
                                   QStringLiteral("KESTRANO01.app.kestrano.keyring")},
                      QByteArray("kes_keyring-token-1"));
    }

    // The launch, with only the keyring item: the kit's zero-click hand-off stays home.
    void launchTradesNoKeyring()
    {
        QVERIFY(AppDelegate::demoRequested(QCoreApplication::arguments(), qgetenv("TC_DEMO")));
        CallLog::clear();
        KestranoPro::resetLaunchCheckForTests();
        AccountDoor::configure();
        AccountDoor::open(AppDelegate::demoRequested(QCoreApplication::arguments(), qgetenv("TC_DEMO")));
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationWillFinishLaunching();
        QTimer::singleShot(0, m_delegate.get(), &AppDelegate::applicationDidFinishLaunching);
        QVERIFY(QTest::qWaitFor(
            [] { return !CallLog::linesStartingWith(QStringLiteral("launch 22 ")).isEmpty(); }, 30000));
        // The feed shows the demo account and its events.
        QVERIFY(CalendarFeed::shared().demo());
        QVERIFY(QTest::qWaitFor([] { return CalendarFeed::shared().signIn().signedIn(); },
                                tessel::test::mustComeMs));
        QVERIFY(!CalendarFeed::shared().events().isEmpty());
        settle();
        QCOMPARE(sentPaths(), QStringList());
    }

    // A session a week old: the renewal the kit runs at launch, on activation and hourly stays home too.
    void noRenewalOfAnOldSession()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        m_keychain->add(
            KeychainItem{KestranoPro::service(), QStringLiteral("token"), std::nullopt},
            accountToken({{"iat", double(now - 8 * 86400)}, {"exp", double(now + 30 * 86400)}}).toUtf8(),
            QString());
        KestranoPro::resetLaunchCheckForTests();
        KestranoPro::keyringLaunchCheck();
        settle();
        QCOMPARE(sentPaths(), QStringList());
        // Nor does a sign-in pressed in the demo start anything.
        CalendarFeed::shared().signInWithKestrano();
        QVERIFY(!CalendarFeed::shared().signingIn());
        settle();
        QCOMPARE(sentPaths(), QStringList());
    }

    // The calendar window opened over the calendar folder: its home view loads the invitations, whose
    // client asks the window's session first; in a demo run it is given none, so it ends signed out and
    // no trade of the keyring, nor any other request of the window, goes out.
    void theWindowSendsNothingEither()
    {
        m_delegate->showMainWindow();
        MainWindow *window = m_delegate->window();
        QVERIFY(window);
        calendar::HomeView *home = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (home = window->findChild<calendar::HomeView *>()) != nullptr; },
                                tessel::test::mustComeMs));
        const calendar::InviteStore &invites = home->state().invites();
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto kind = invites.status().kind;
                return kind != calendar::InviteStore::Status::idle &&
                       kind != calendar::InviteStore::Status::loading;
            },
            tessel::test::mustComeMs));
        QCOMPARE(invites.status().kind, calendar::InviteStore::Status::signedOut);
        settle();
        QCOMPARE(sentPaths(), QStringList());
    }

    void cleanupTestCase()
    {
        QVERIFY(test::waitUntilKeychainIdle());
        m_delegate.reset();
        m_home.reset();
    }

private:
    // Lets what the launch queued run: the keychain's worker goes idle, then a request sent now comes
    // back, so one the program sent before it has reached the server.
    void settle()
    {
        QNetworkAccessManager network;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(test::waitUntilKeychainIdle());
            QNetworkReply *reply =
                network.get(QNetworkRequest(QUrl(m_services.baseUrl() + QStringLiteral("/probe"))));
            QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, tessel::test::mustComeMs));
            reply->deleteLater();
        }
    }

    // What reached the account service and the web service, the probes left out.
    QStringList sentPaths() const
    {
        QStringList paths;
        for (const auto &request : m_services.requests()) {
            if (request.path != QLatin1String("/probe"))
                paths << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
        }
        return paths;
    }

    std::unique_ptr<test::TempHome> m_home;
    test::FakeServer m_services;
    test::FakeServer m_others;
    std::shared_ptr<MemoryKeychain> m_keychain;
    std::unique_ptr<AppDelegate> m_delegate;
};

QTEST_MAIN(tst_DemoRunSendsNothing)
#include "tst_DemoRunSendsNothing.moc"
