#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoPro.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/SessionVault.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/settings/SettingsWindow.h"
#include "platform/Keychain.h"
#include "platform/MemoryKeychain.h"
#include "support/FakeBrowser.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QUrlQuery>

using namespace tessel;
using namespace tessel::menubar;
using test::FakeReply;

// The sign-in card of the Alerts tab in a real desktop session: a browser sign-in that is abandoned (the
// service answers with an error and no code, or the tab is closed and nothing ever comes back) leaves
// "Continue with Kestrano" pressable, and the fresh press starts a new attempt that signs in.
class gui_SignInAbandoned : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(m_hub.listening());
        // Nothing leaves this computer: the hub and the product's web service are the fake server.
        qputenv("TESSEL_HUB_URL", m_hub.baseUrl().toUtf8());
        qputenv("TESSEL_WEB_URL", m_hub.baseUrl().toUtf8());
        Keychain::setBackend(std::make_shared<MemoryKeychain>(QStringLiteral("KESTRANO01.com.x")));
        KestranoPro::configure(QStringLiteral("tessel-calendar"), QStringLiteral("tesselcalendar"));
        KestranoPro::setHub(m_hub.baseUrl());
        KestranoAccountGate::openForTheRunningApp();
        KestranoPro::setBrowserReturnWired(true);
        SessionVault::allowed = true;
        // The desktop hands "tesselcalendar:" back to this program.
        QFile entry(m_home->file(QStringLiteral("home/.local/share/applications/tessel-test.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Tessel test\nExec=" +
                    QCoreApplication::applicationFilePath().toUtf8() +
                    " %u\nMimeType=x-scheme-handler/tesselcalendar;\n");
        entry.close();
        QFile list(m_home->file(QStringLiteral("home/.config/mimeapps.list")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\nx-scheme-handler/tesselcalendar=tessel-test.desktop\n");
        list.close();
        m_hub.on("POST", QStringLiteral("/native/token"),
                 FakeReply::json(R"({"account_token":"acct.s","email":"ada@example.com"})"));
    }
    void cleanupTestCase()
    {
        if (SettingsWindow::shared().window()) SettingsWindow::shared().window()->hide();
        m_home.reset();
    }

    void abandonedThenStartedAgain_data()
    {
        QTest::addColumn<bool>("tabClosed");
        QTest::addRow("the service answers an error without a code") << false;
        QTest::addRow("the tab is closed and nothing comes back") << true;
    }
    void abandonedThenStartedAgain()
    {
        QFETCH(bool, tabClosed);
        CalendarFeed &feed = CalendarFeed::shared();
        // A closed tab never answers: the buttons wait a moment for the browser, then take a fresh press.
        feed.setSignInOpeningMs(tabClosed ? 1500 : 600000);
        feed.setSignIn(SignIn::noKeyring());
        KestranoPro::signOut();
        m_browser.clear();
        Stats::clearRecorded();
        if (SettingsWindow::shared().window()) SettingsWindow::shared().window()->close();
        SettingsWindow::shared().show(SettingsTab::alerts);
        QVERIFY(QTest::qWaitForWindowExposed(SettingsWindow::shared().window(), 60000));

        GoldButton *button = continueButton();
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Continue with Kestrano"));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTRY_COMPARE(m_browser.opened().size(), 1);
        QVERIFY(feed.signingIn());
        QCOMPARE(continueButton()->text(), QStringLiteral("Opening sign-in\u2026"));
        QVERIFY(!continueButton()->isEnabled());
        const QString first = stateOf(m_browser.opened().first());

        if (!tabClosed)
            QVERIFY(KestranoPro::handleBrowserCallback(QUrl(QStringLiteral("tesselcalendar://auth?state=") +
                                                            first + QStringLiteral("&error=access_denied"))));
        QTRY_VERIFY(!feed.signingIn());
        button = continueButton();
        QVERIFY(button);
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Continue with Kestrano"));

        // The fresh press replaces the old attempt: a late return of the old tab changes nothing, the new
        // one signs in.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QTRY_COMPARE(m_browser.opened().size(), 2);
        const QString second = stateOf(m_browser.opened().last());
        QVERIFY(second != first);
        const int exchanges = m_hub.requestsTo(QStringLiteral("/native/token")).size();
        QVERIFY(KestranoPro::handleBrowserCallback(
            QUrl(QStringLiteral("tesselcalendar://auth?state=") + first + QStringLiteral("&code=old"))));
        QVERIFY(KestranoPro::handleBrowserCallback(
            QUrl(QStringLiteral("tesselcalendar://auth?state=") + second + QStringLiteral("&code=new"))));
        QTRY_COMPARE(KestranoPro::token().value_or(QString()), QStringLiteral("acct.s"));
        const auto sent = m_hub.requestsTo(QStringLiteral("/native/token"));
        QCOMPARE(sent.size(), exchanges + 1);
        QVERIFY(sent.last().body.contains("\"new\""));
        QTRY_VERIFY(!feed.signingIn());
        QTRY_VERIFY(Stats::recorded().contains(QStringLiteral("signin.ok")));
    }

private:
    static QString stateOf(const QUrl &url) { return QUrlQuery(url).queryItemValue(QStringLiteral("state")); }
    // The filled button of the Alerts tab's sign-in card.
    static GoldButton *continueButton()
    {
        QWidget *window = SettingsWindow::shared().window();
        if (!window) return nullptr;
        for (GoldButton *button : window->findChildren<GoldButton *>()) {
            const QString text = button->text();
            if (button->filled() && button->isVisible() &&
                (text == QLatin1String("Continue with Kestrano") ||
                 text == QStringLiteral("Opening sign-in\u2026")))
                return button;
        }
        return nullptr;
    }

    std::unique_ptr<test::TempHome> m_home;
    test::FakeServer m_hub;
    // Stands in for the person's browser: keeps every address the program asks the desktop to open.
    test::FakeBrowser m_browser;
};

QTEST_MAIN(gui_SignInAbandoned)
#include "gui_SignInAbandoned.moc"
