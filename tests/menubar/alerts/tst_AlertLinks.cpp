/*
 * Checks how a meeting link becomes the address that a Join opens, and how the sample alert is
 * armed, shown, snoozed and dropped. The link tests call AlertController's static functions
 * directly. The sample tests each build an AlertWorld, call showTest and move its clock by hand.
 * They then compare testEvent(), which says whether a sample is armed, with current(), the alert
 * now due; a snoozed sample has the first but not the second. The Zoom lookup and the desktop's
 * remembered answers outlive a single test, so tests that change them also reset them.
 */
#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertWorld.h"
#include "platform/DesktopApps.h"
#include "support/StandInTools.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;
using tessel::test::AlertWorld;

namespace {
// Makes the parent folders first, because QFile::open creates a file but not the folders above it.
// A failed open marks the test as failed and leaves this helper, yet the caller carries on, since
// QVERIFY returns only from the function it stands in.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

// Join links, the sample alert and the Zoom application's presence.
class tst_AlertLinks : public QObject
{
    Q_OBJECT

private slots:
    void joinURL_data();
    void joinURL();
    void joinURLAsksForTheZoomAppOnlyWhenNotTold();
    void aJoinNeverWaitsForTheDesktop();
    void showTestStartsByTheLead_data();
    void showTestStartsByTheLead();
    void showTestTwiceReplacesAndShowsAnew();
    void sampleEndsSixHundredSecondsAfterItsStart();
    void sampleActions_data();
    void sampleActions();
    void sampleMissingWhenTheEventsAreNotAnArray();
};

// Rows end in one of three ways: rewritten to the application's scheme, returned as the https link
// it was, or refused, written as "nil". Each row presets the answer about the application, so no
// result depends on what is installed on the machine.
void tst_AlertLinks::joinURL_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QVariant>("zoom"); // invalid: ask; else the preset answer
    QTest::addColumn<bool>("zoomInApp");
    QTest::addColumn<QString>("expected"); // "nil" for none

    // Ends in "confno=" so that a row appends the number and, where one survives, the passcode:
    // "812345678" and then "&pwd=Ab12cd".
    const QString app = QStringLiteral("zoommtg://zoom.us/join?action=join&confno=");
    QTest::addRow("9 digits with a passcode")
        << "https://zoom.us/j/812345678?pwd=Ab12cd" << QVariant(true) << true << app + "812345678&pwd=Ab12cd";
    QTest::addRow("12 digits, passcode with . - _")
        << "https://zoom.us/j/812345678901?pwd=a.b-c_d" << QVariant(true) << true
        << app + "812345678901&pwd=a.b-c_d";
    QTest::addRow("no passcode") << "https://zoom.us/j/812345678" << QVariant(true) << true
                                 << app + "812345678";
    // Items before pwd are dropped from the result, and of two pwd items the earlier counts: x=1
    // and pwd=two both vanish.
    QTest::addRow("first pwd item wins") << "https://zoom.us/j/812345678?x=1&pwd=one&pwd=two"
                                         << QVariant(true) << true << app + "812345678&pwd=one";
    QTest::addRow("trailing slash") << "https://zoom.us/j/812345678/" << QVariant(true) << true
                                    << app + "812345678";
    QTest::addRow("regional subdomain") << "https://us02web.zoom.us/j/81234567890?pwd=Qz7.k-m"
                                        << QVariant(true) << true << app + "81234567890&pwd=Qz7.k-m";
    // QUrl lowers the host's letters while parsing, so ZOOM.US meets the same comparison as
    // zoom.us.
    QTest::addRow("host in capitals")
        << "https://ZOOM.US/j/812345678" << QVariant(true) << true << app + "812345678";
    // With the 9 and 12 digit rows above, the 8 and 13 digit rows pin both ends of the accepted
    // length. A number outside it is not refused; the link still opens as a web page.
    QTest::addRow("8 digits unchanged")
        << "https://zoom.us/j/81234567" << QVariant(true) << true << "https://zoom.us/j/81234567";
    QTest::addRow("13 digits unchanged")
        << "https://zoom.us/j/8123456789012" << QVariant(true) << true << "https://zoom.us/j/8123456789012";
    QTest::addRow("letters in the number unchanged")
        << "https://zoom.us/j/81234567a" << QVariant(true) << true << "https://zoom.us/j/81234567a";
    // These are nine full-width digits, so the length alone would pass, and QChar::isDigit would
    // accept them too; only ASCII digits may count. The expected text is percent-encoded because
    // the test compares the fully encoded form, where each such digit becomes three UTF-8 bytes.
    QTest::addRow("non-ASCII digits unchanged")
        << QString::fromUtf8("https://zoom.us/j/８１２３４５６７８") << QVariant(true) << true
        << "https://zoom.us/j/"
           "%EF%BC%98%EF%BC%91%EF%BC%92%EF%BC%93%EF%BC%94%EF%BC%95%EF%BC%96%EF%BC%97%EF%BC%98";
    // A bare "ends with zoom.us" check would accept this host. The regional row above passes
    // because a dot stands before the domain.
    QTest::addRow("host merely ending in the letters")
        << "https://notzoom.us/j/812345678" << QVariant(true) << true << "https://notzoom.us/j/812345678";
    QTest::addRow("webinar unchanged")
        << "https://zoom.us/w/812345678" << QVariant(true) << true << "https://zoom.us/w/812345678";
    QTest::addRow("only /j unchanged")
        << "https://zoom.us/j" << QVariant(true) << true << "https://zoom.us/j";
    // %2B decodes to a plus. The passcode is then left out whole, not trimmed to its good part,
    // while the meeting number is still used.
    QTest::addRow("plus in the passcode: left out")
        << "https://zoom.us/j/812345678?pwd=a%2Bb" << QVariant(true) << true << app + "812345678";
    QTest::addRow("percent in the passcode: left out")
        << "https://zoom.us/j/812345678?pwd=a%25b" << QVariant(true) << true << app + "812345678";
    // %27 decodes to a quote and %4F to a plain letter O, so the quote alone costs this link its
    // passcode.
    QTest::addRow("quote in the passcode: left out")
        << "https://zoom.us/j/81234567890?pwd=r%27s%4Fv" << QVariant(true) << true << app + "81234567890";
    QTest::addRow("empty passcode: left out")
        << "https://zoom.us/j/812345678?pwd=" << QVariant(true) << true << app + "812345678";
    // The application must be present and the setting must be on; this row and the next switch off
    // one of the two each. The passcode stays in place because the link is not touched at all.
    QTest::addRow("app absent: https unchanged") << "https://zoom.us/j/812345678?pwd=abc" << QVariant(false)
                                                 << true << "https://zoom.us/j/812345678?pwd=abc";
    QTest::addRow("setting off: https unchanged") << "https://zoom.us/j/812345678?pwd=abc" << QVariant(true)
                                                  << false << "https://zoom.us/j/812345678?pwd=abc";
    QTest::addRow("other https link unchanged") << "https://meet.google.com/abc-defg-hij" << QVariant(true)
                                                << true << "https://meet.google.com/abc-defg-hij";
    // A Zoom host does not help here: the scheme is judged first, and plain http gives no address
    // at all instead of an unchanged one.
    QTest::addRow("http refused") << "http://zoom.us/j/812345678" << QVariant(true) << true << "nil";
    // QUrl lowers the scheme when it parses, so refusing this link has to rest on the text as it
    // was given.
    QTest::addRow("HTTPS in capitals refused")
        << "HTTPS://zoom.us/j/812345678" << QVariant(true) << true << "nil";
    QTest::addRow("file refused") << "file:///etc/passwd" << QVariant(true) << true << "nil";
    QTest::addRow("ssh refused") << "ssh://zoom.us" << QVariant(true) << true << "nil";
    QTest::addRow("zoommtg refused") << "zoommtg://zoom.us/join?confno=1" << QVariant(true) << true << "nil";
    QTest::addRow("calendar scheme refused")
        << "webcal://example.com/cal.ics" << QVariant(true) << true << "nil";
    QTest::addRow("no scheme refused") << "zoom.us/j/812345678" << QVariant(true) << true << "nil";
    // The third slash leaves the host empty, so a correct scheme is not enough. In the next row
    // the space inside the host makes the URL invalid.
    QTest::addRow("no host refused") << "https:///j/812345678" << QVariant(true) << true << "nil";
    QTest::addRow("not a URL refused") << "https://zoom us/j/1" << QVariant(true) << true << "nil";
    QTest::addRow("empty refused") << "" << QVariant(true) << true << "nil";
}

void tst_AlertLinks::joinURL()
{
    QFETCH(QString, link);
    QFETCH(QVariant, zoom);
    QFETCH(bool, zoomInApp);
    QFETCH(QString, expected);
    test::TempHome home;
    AlertController::setOpenZoomInApp(zoomInApp);
    // The second field is a filler word, as the result must follow from the link alone. An invalid
    // variant becomes nullopt, which leaves joinURL to find the answer itself.
    const std::optional<QUrl> url =
        AlertController::joinURL(JoinLink{link, QStringLiteral("ignored")},
                                 zoom.isValid() ? std::optional<bool>(zoom.toBool()) : std::nullopt);
    QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("nil"), expected);
}

// Follows the three places an answer can come from. An answer passed to joinURL wins over both
// others; without one, a preset lookup is used if there is one, and the desktop otherwise.
void tst_AlertLinks::joinURLAsksForTheZoomAppOnlyWhenNotTold()
{
    test::TempHome home;
    const JoinLink link{QStringLiteral("https://zoom.us/j/812345678"), QStringLiteral("Zoom")};
    // The start has to be "absent", or the change after the desktop entry is written would prove
    // nothing.
    QVERIFY(!AlertController::zoomAppPresent());
    QCOMPARE(AlertController::joinURL(link)->scheme(), QStringLiteral("https"));

    // A desktop entry that handles the scheme makes the application present.
    writeFile(home.home() + QStringLiteral("/.local/share/applications/fakezoom.desktop"),
              "[Desktop Entry]\nType=Application\nName=Fake Zoom\nExec=true %u\n"
              "MimeType=x-scheme-handler/zoommtg;\n");
    // The default is tied to the entry by file name, so this line has to name the file written
    // just above.
    writeFile(home.home() + QStringLiteral("/.config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/zoommtg=fakezoom.desktop\n");
    // The desktop is asked again in the background; a later question has its answer.
    QTRY_VERIFY_WITH_TIMEOUT(AlertController::zoomAppPresent(), 20000);
    QCOMPARE(AlertController::joinURL(link)->toString(),
             QStringLiteral("zoommtg://zoom.us/join?action=join&confno=812345678"));
    // The desktop now says the application is present, yet the passed false still wins.
    QCOMPARE(AlertController::joinURL(link, false)->scheme(), QStringLiteral("https"));

    // A preset lookup answers instead of the desktop, and only when no answer is given.
    int asked = 0;
    AlertController::zoomLookup() = [&asked] {
        ++asked;
        return false;
    };
    QCOMPARE(AlertController::joinURL(link)->scheme(), QStringLiteral("https"));
    QCOMPARE(AlertController::joinURL(link, true)->scheme(), QStringLiteral("zoommtg"));
    // Two joins ran but only the first lacked an answer, so the lookup was called once.
    QCOMPARE(asked, 1);
    // The lookup is kept outside this function and refers to the local counter, so it is cleared
    // before the counter goes away.
    AlertController::zoomLookup() = nullptr;
}

void tst_AlertLinks::aJoinNeverWaitsForTheDesktop()
{
    test::TempHome home;
    // An answer remembered from an earlier test would let the first Join succeed without asking
    // anyone.
    DesktopApps::forgetForTests();
    // An xdg-mime that answers only when the test lets it.
    test::StandInTools tools;
    // The text is the answer the tool gives once released; it has to be held before the first
    // Join, which is what sets the question off.
    tools.hold(QStringLiteral("xdg-mime"), "fakezoom.desktop");
    const JoinLink link{QStringLiteral("https://zoom.us/j/812345678"), QStringLiteral("Zoom")};

    // Nothing is known yet: the Join opens the meeting's web page at once...
    QCOMPARE(AlertController::joinURL(link)->scheme(), QStringLiteral("https"));
    // ...while the question to the desktop still waits for its answer.
    QTRY_VERIFY_WITH_TIMEOUT(tools.pid(QStringLiteral("xdg-mime")) > 0, 20000);
    // The Join above has already returned while its question is still open, which is the proof
    // that it did not wait.
    QVERIFY(tools.running(QStringLiteral("xdg-mime")));

    // Once the desktop has answered, a Join opens the application.
    QVERIFY(tools.release(QStringLiteral("xdg-mime")));
    QTRY_VERIFY_WITH_TIMEOUT(AlertController::zoomAppPresent(), 20000);
    QCOMPARE(AlertController::joinURL(link)->scheme(), QStringLiteral("zoommtg"));
    DesktopApps::forgetForTests();
}

// The figures fit the lead in minutes times 60, less 20 seconds: 5 gives 300 - 20 = 280 and 1
// gives 40. A lead of 0.5 would give 10 but is expected to give 40 as well, so short leads are
// raised to one minute. Without a usable lead the start is 130 seconds ahead, as if the lead were
// 2.5 minutes.
void tst_AlertLinks::showTestStartsByTheLead_data()
{
    QTest::addColumn<QVariant>("lead");
    QTest::addColumn<int>("ahead");
    QTest::addRow("lead 5") << QVariant(5) << 280;
    QTest::addRow("lead 0.5") << QVariant(0.5) << 40;
    QTest::addRow("lead 1") << QVariant(1) << 40;
    QTest::addRow("absent") << QVariant() << 130;
    // Converting the text "5" to a number would give 280, and converting true in the next row
    // would give 40. Expecting 130 in both shows that the stored type matters, not just whether it
    // converts.
    QTest::addRow("not a number") << QVariant(QStringLiteral("5")) << 130;
    QTest::addRow("a boolean is not a number") << QVariant(true) << 130;
}

void tst_AlertLinks::showTestStartsByTheLead()
{
    QFETCH(QVariant, lead);
    QFETCH(int, ahead);
    AlertWorld world;
    // For the "absent" row the preference is left unset instead of being stored as an empty value.
    if (lead.isValid()) world.setPrefs({{QStringLiteral("lead"), lead}});
    world.showTest();
    const QVariantMap sample = *world.controller->testEvent();
    const QDateTime start =
        QDateTime::fromString(sample.value(QStringLiteral("start")).toString(), Qt::ISODate);
    QCOMPARE(world.now.secsTo(start), ahead);
    QCOMPARE(sample.value(QStringLiteral("start")).toString(),
             world.now.addSecs(ahead).toString(Qt::ISODate));
    // The end is counted from now, not from the start: with a lead of 5 the event runs from 280 to
    // 1800 seconds, so it lasts 1520.
    QCOMPARE(sample.value(QStringLiteral("end")).toString(), world.now.addSecs(1800).toString(Qt::ISODate));
    // An exact size makes a field added to or dropped from the sample fail here, even if no line
    // below names it.
    QCOMPARE(sample.size(), 10);
    QCOMPARE(sample.value(QStringLiteral("id")).toString(), QStringLiteral("alert-test"));
    QCOMPARE(sample.value(QStringLiteral("alertTest")), QVariant(true));
    QCOMPARE(sample.value(QStringLiteral("where")).toString(), QStringLiteral("https://zoom.us/test"));
    QCOMPARE(sample.value(QStringLiteral("attendeeCount")).toInt(), 2);
    QCOMPARE(sample.value(QStringLiteral("calendarName")).toString(), QStringLiteral("Test calendar"));
    QCOMPARE(sample.value(QStringLiteral("layer")).toString(), QStringLiteral("going"));
    // The key joins the id and the start text with a bar, so two samples armed for the same second
    // share one key.
    QCOMPARE(world.controller->current()->key,
             QStringLiteral("alert-test|") + sample.value(QStringLiteral("start")).toString());
    QCOMPARE(world.controller->current()->whoLine, QStringLiteral("Test Guest"));
}

// Arming again within the same second gives the same key, so the mark left by the snooze would
// hide the new sample unless showTest removed it.
void tst_AlertLinks::showTestTwiceReplacesAndShowsAnew()
{
    AlertWorld world;
    world.showTest();
    // A copy, because the alert is no longer current once it is snoozed, and its key is needed
    // further down.
    const DueAlert first = *world.controller->current();
    // Snoozed, then armed again at the same second: the old mark no longer holds it back.
    world.controller->snooze(first, world.nowMs() + 600000);
    QVERIFY(world.controller->testEvent());
    world.tick();
    QVERIFY(!world.controller->current());
    world.showTest();
    QCOMPARE(world.controller->current()->key, first.key);
    QVERIFY(!world.controller->state().contains(first.key));
    world.showTest();
    // Each of the three showTest calls counts as a fresh showing, including the last one, made
    // while the sample was already up.
    QCOMPARE(world.recorded(QStringLiteral("alert.shown")), 3);
    QCOMPARE(world.recorded(QStringLiteral("alert.test")), 3);
    // The sample is replaced, not stacked, so one panel remains.
    QCOMPARE(world.controller->panelCount(), 1);
}

// The sample is dropped by its start, not by its own end time: it starts at 130 seconds and goes
// after 730, although its end lies 1800 seconds ahead. Exactly 600 seconds after the start it is
// still armed; one second more disarms it.
void tst_AlertLinks::sampleEndsSixHundredSecondsAfterItsStart()
{
    AlertWorld world;
    world.showTest(); // starts 130 seconds ahead
    world.advance(130 + 600);
    QVERIFY(world.controller->testEvent());
    world.advance(1);
    QVERIFY(!world.controller->testEvent());
    // The next pass drops it from the rules' events, and the gate closes.
    world.advance(1);
    QVERIFY(!world.controller->current());
    QCOMPARE(world.controller->panelCount(), 0);
}

// The armed column says whether the sample outlives the action; of the four, only a snooze keeps
// it.
void tst_AlertLinks::sampleActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("armed");
    QTest::addRow("join") << QStringLiteral("join") << false;
    QTest::addRow("dismiss") << QStringLiteral("dismiss") << false;
    QTest::addRow("open") << QStringLiteral("open") << false;
    QTest::addRow("snooze") << QStringLiteral("snooze") << true;
}

// Answering the sample must have no effect outside the alert itself, whichever button is used.
void tst_AlertLinks::sampleActions()
{
    QFETCH(QString, action);
    QFETCH(bool, armed);
    AlertWorld world;
    world.showTest();
    const DueAlert sample = *world.controller->current();
    QVERIFY(sample.isTest);
    if (action == QStringLiteral("join"))
        world.controller->join(sample);
    else if (action == QStringLiteral("dismiss"))
        world.controller->dismiss(sample);
    else if (action == QStringLiteral("open"))
        world.controller->openEvent(sample);
    else
        world.controller->snooze(sample, world.nowMs() + 60000);
    QCOMPARE(bool(world.controller->testEvent()), armed);
    // Stays empty even for join and open, although the sample carries a link that would otherwise
    // be opened.
    QVERIFY(world.opened.isEmpty());
    // A sample is not a real event, so no handled mark may be queued for it. A missing value
    // counts as an empty list.
    QVERIFY(
        Defaults::standard().arrayValue(QStringLiteral("handledOutbox")).value_or(QVariantList()).isEmpty());
    QVERIFY(!world.controller->current());
    // One second past the 60000 ms snooze, so the sample is due again if it is still armed.
    world.advance(61);
    // A snoozed sample comes back when its snooze ends; a disarmed one is gone.
    QCOMPARE(bool(world.controller->current()), armed);
}

// Arming and showing are separate steps: the sample is kept by the controller, but it shows only
// if it can be added to a list of event objects.
void tst_AlertLinks::sampleMissingWhenTheEventsAreNotAnArray()
{
    AlertWorld world;
    world.feed.ingest(QJsonArray{1, 2}, std::nullopt); // an array, but not of objects
    world.showTest();
    QVERIFY(world.controller->testEvent());
    QVERIFY(!world.controller->current());
    QCOMPARE(world.controller->panelCount(), 0);
}

// The moc file is included at the end because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(tst_AlertLinks)
#include "tst_AlertLinks.moc"
