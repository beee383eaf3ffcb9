/*
 * Runs AlertController::joinURL over a table of links and compares the URL it gives back as text.
 * Three outcomes are told apart: a zoommtg URL, the https link as it came, or no URL. The table
 * passes in whether the application is installed; a separate test also leaves that argument out
 * and counts the calls of a replaced zoomLookup.
 */
#include "menubar/alerts/AlertController.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QTest>
#include <QUrlQuery>

using namespace tessel;
using namespace tessel::menubar;

// The one gate for join links: which links open, unchanged or rewritten for the Zoom application.
class tst_JoinURL : public QObject
{
    Q_OBJECT
private slots:
    void joinURL_data();
    void joinURL();
    void lookupOnlyWithoutPresetAnswer();
};

void tst_JoinURL::joinURL_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected"); // "" when nothing opens

    const QString zoom = QStringLiteral("https://zoom.us/j/123456789?pwd=abcDEF12");
    QTest::addRow("zoom link rewritten, items in order")
        << zoom << true << true << "zoommtg://zoom.us/join?action=join&confno=123456789&pwd=abcDEF12";
    QTest::addRow("regional subdomain rewritten") << "https://us02web.zoom.us/j/123456789012" << true << true
                                                  << "zoommtg://zoom.us/join?action=join&confno=123456789012";
    QTest::addRow("clean pwd with dot, dash and underscore")
        << "https://zoom.us/j/123456789?pwd=a.b-c_d" << true << true
        << "zoommtg://zoom.us/join?action=join&confno=123456789&pwd=a.b-c_d";
    // A pwd with such a character is dropped whole, not cut or escaped: ab+cd gives no pwd item,
    // yet the link is still rewritten with its confno.
    QTest::addRow("pwd with plus left out") << "https://zoom.us/j/123456789?pwd=ab+cd" << true << true
                                            << "zoommtg://zoom.us/join?action=join&confno=123456789";
    QTest::addRow("pwd with percent left out") << "https://zoom.us/j/123456789?pwd=ab%25cd" << true << true
                                               << "zoommtg://zoom.us/join?action=join&confno=123456789";
    // The length is tried on both sides of its limits: 9 and 12 digits are rewritten above, 8 and
    // 13 leave the link as it came.
    QTest::addRow("8 digits unchanged")
        << "https://zoom.us/j/12345678" << true << true << "https://zoom.us/j/12345678";
    QTest::addRow("13 digits unchanged")
        << "https://zoom.us/j/1234567890123" << true << true << "https://zoom.us/j/1234567890123";
    QTest::addRow("letters in the number unchanged")
        << "https://zoom.us/j/12345a789" << true << true << "https://zoom.us/j/12345a789";
    // A bare suffix test for zoom.us would match this host too; us02web.zoom.us above has a dot
    // before it.
    QTest::addRow("host merely ending in the letters")
        << "https://notzoom.us/j/123456789" << true << true << "https://notzoom.us/j/123456789";
    QTest::addRow("not /j/") << "https://zoom.us/s/123456789" << true << true
                             << "https://zoom.us/s/123456789";
    QTest::addRow("setting off") << zoom << false << true << zoom;
    QTest::addRow("application absent") << zoom << true << false << zoom;
    QTest::addRow("other https link")
        << "https://meet.example.com/abc-defg" << true << true << "https://meet.example.com/abc-defg";
    QTest::addRow("http refused") << "http://zoom.us/j/123456789" << true << true << "";
    // QUrl lower-cases the scheme as it parses, so a check of the parsed scheme alone would let
    // this link through.
    QTest::addRow("upper-case scheme refused") << "HTTPS://zoom.us/j/123456789" << true << true << "";
    QTest::addRow("calendar scheme refused") << "webcal://example.com/x" << true << true << "";
    QTest::addRow("no host refused") << "https:///j/123456789" << true << true << "";
    QTest::addRow("not a URL refused") << "https://exa mple.com/%zz" << true << true << "";
    QTest::addRow("no scheme refused") << "zoom.us/j/123456789" << true << true << "";
}

void tst_JoinURL::joinURL()
{
    QFETCH(QString, link);
    QFETCH(bool, setting);
    QFETCH(bool, installed);
    QFETCH(QString, expected);
    test::TempHome home;
    AlertController::setOpenZoomInApp(setting);
    const auto url = AlertController::joinURL(JoinLink{link, QStringLiteral("Zoom")}, installed);
    // With no URL the left side is a null QString, which compares equal to the empty expected
    // text.
    QCOMPARE(url ? url->toString() : QString(), expected);
}

void tst_JoinURL::lookupOnlyWithoutPresetAnswer()
{
    test::TempHome home;
    int asked = 0;
    AlertController::zoomLookup() = [&asked] {
        ++asked;
        return true;
    };
    const JoinLink link{QStringLiteral("https://zoom.us/j/123456789"), QStringLiteral("Zoom")};
    // This test has not written the setting yet, so the rewrite expected here also holds its
    // default to on.
    QCOMPARE(AlertController::joinURL(link)->scheme(), QStringLiteral("zoommtg"));
    QCOMPARE(asked, 1);
    // The answer passed in wins: false gives https though the lookup would say true, and the count
    // stays at 1.
    QCOMPARE(AlertController::joinURL(link, false)->scheme(), QStringLiteral("https"));
    QCOMPARE(asked, 1);
    // The lookup runs before the setting is read, also when the setting is off.
    AlertController::setOpenZoomInApp(false);
    QCOMPARE(AlertController::joinURL(link)->scheme(), QStringLiteral("https"));
    QCOMPARE(asked, 2);
    // The lambda holds a reference to the local count, so it must not stay installed after this
    // function returns.
    AlertController::zoomLookup() = nullptr;
}

QTEST_MAIN(tst_JoinURL)
#include "tst_JoinURL.moc"
