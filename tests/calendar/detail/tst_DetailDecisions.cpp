// The event card's decisions over a real calendar folder: an optional event added or passed on counts
// its use, and an invitation this program cannot answer goes, as its own calendar text, to the
// desktop's calendar application, found through the desktop's MIME associations.

#include "calendar/detail/AnswerElsewhereBar.h"
#include "calendar/detail/EventDetailView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/invites/CapsuleButton.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/understanding/OptionalBar.h"
#include "calendar/understanding/OptionalBarButton.h"
#include "kits/diagnostics/Usage.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeEvent;
using test::HomeWorld;

// Records the files the card hands to the desktop.
class DecisionFileRecorder : public QObject
{
    Q_OBJECT
public:
    // Filled in the order the card opens things. The recorder lives as long as the test object, so
    // whatever a test leaves here would be seen by the next one; cleanup() empties it.
    QList<QUrl> opened;
public slots:
    // Reached by its name, the string "open" given to setUrlHandler(), so it has to stay a slot
    // that takes one QUrl. Renaming it still compiles, but the addresses no longer arrive.
    void open(const QUrl &url) { opened.append(url); }
};

namespace {
// Ann Lee is the guest who has not answered, and her address names the account folder whose file
// is read below. The plain "\n" line ends matter: the copy handed over is searched for this text
// byte for byte.
const char *const invitationLines = "ORGANIZER;CN=Bo Chen:mailto:bo@example.com\n"
                                    "ATTENDEE;CN=Bo Chen;PARTSTAT=ACCEPTED:mailto:bo@example.com\n"
                                    "ATTENDEE;CN=Ann Lee;PARTSTAT=NEEDS-ACTION:mailto:ann.lee@example.com\n";

// Makes `entry` the desktop's application for calendar files, as a person's desktop would.
void decisionsRegister(const QString &entry)
{
    // Both variables have to be set before this runs. An unset one reads as an empty string, and
    // the paths built from it would then start at the root of the file system.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir().mkpath(data + QStringLiteral("/applications"));
    QDir().mkpath(config);
    // The entry's command is `true`, so even a real launch would do nothing. The MimeType line is
    // what declares the entry able to take calendar files.
    test::VdirFixture::write(data + QStringLiteral("/applications/") + entry,
                             "[Desktop Entry]\nType=Application\nName=Calendar\nExec=true %f\n"
                             "MimeType=text/calendar;\n");
    // Declaring the type is not the same as being the default; this list makes that choice. It
    // names the entry by its file name, so both writes must use the same `entry`.
    test::VdirFixture::write(config + QStringLiteral("/mimeapps.list"),
                             "[Default Applications]\ntext/calendar=" + entry.toUtf8() + "\n");
}

// Gives a copy of the first occurrence with exactly this title, or nothing, so that a test stops
// at its own QVERIFY instead of reading a missing event.
std::optional<Occurrence> decisionsFind(const CalendarStore &store, const QString &title)
{
    for (const Occurrence &o : store.occurrences())
        if (o.title == title) return o;
    return std::nullopt;
}

// A running total for the process, not for one test. Callers read it before and after the click
// and compare the difference, since an earlier row may already have counted the same name.
qsizetype decisionsCounted(const char *raw)
{
    return Usage::recorded().count(QString::fromLatin1(raw));
}
} // namespace

class tst_DetailDecisions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void anOptionalDecisionCountsItsUse_data();
    void anOptionalDecisionCountsItsUse();
    void anUnanswerableInvitationGoesToTheCalendarApp_data();
    void anUnanswerableInvitationGoesToTheCalendarApp();
    void anInvitationWithoutAFileSaysSo();

private:
    // The URL handler keeps pointing at this object from initTestCase() to cleanupTestCase(), so
    // it is a member and not a local of one test.
    DecisionFileRecorder m_files;
};

void tst_DetailDecisions::initTestCase()
{
    HomeWorld::setUpProcess();
    // The desktop's own tools would ask their desktop; the freedesktop lists are what is under test.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    // From here on, opening a file address through QDesktopServices calls the recorder, so no
    // program is started and the test can read what was handed over.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_files, "open");
    qputenv("TESSEL_PLACES_URL", "off");
}

void tst_DetailDecisions::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void tst_DetailDecisions::cleanup()
{
    // Runs after a failed row as well, where the test function returned early. Without it a forced
    // dry run would carry over into the next row.
    CalendarWriter::setForceDryRun(false);
    m_files.opened.clear();
}

void tst_DetailDecisions::anOptionalDecisionCountsItsUse_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QString>("counted");
    QTest::addRow("add") << true << false << "optional.add";
    QTest::addRow("not interested") << false << false << "optional.pass";
    // An empty name equals neither counter, so in the dry run rows both differences must be 0.
    QTest::addRow("add in a dry run counts nothing") << true << true << "";
    QTest::addRow("not interested in a dry run counts nothing") << false << true << "";
}

void tst_DetailDecisions::anOptionalDecisionCountsItsUse()
{
    QFETCH(bool, add);
    QFETCH(bool, dryRun);
    QFETCH(QString, counted);
    HomeWorld world;
    // The event is written before makeStore(), so that it is already in the folder when the store
    // is made. The "(optional)" in its title is what earns the card its OptionalBar.
    world.write(HomeEvent(QStringLiteral("mixer"), QStringLiteral("Mixer (optional)"),
                          berlin(2026, 3, 12, 18), berlin(2026, 3, 12, 19)));
    CalendarStore &store = world.makeStore();
    const std::optional<Occurrence> mixer = decisionsFind(store, QStringLiteral("Mixer (optional)"));
    QVERIFY(mixer);
    CalendarWriter::setForceDryRun(dryRun);
    // Both totals are taken before the click, because the test also checks that the other counter
    // stays still.
    const qsizetype adds = decisionsCounted("optional.add");
    const qsizetype passes = decisionsCounted("optional.pass");
    EventDetailView view({&store, &world.invites}, *mixer);
    int dismissed = 0;
    view.setDismiss([&dismissed] { ++dismissed; });
    view.show();
    auto *bar = qobject_cast<OptionalBar *>(view.bottomBar());
    QVERIFY(bar);
    QWidget *button = add ? static_cast<QWidget *>(bar->addButton()) : bar->passButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(dismissed, 1);
    // The comparison becomes 1 or 0. In the "add" row `counted` is "optional.add", so adds must
    // grow by 1 and passes by 0; "not interested" is the reverse.
    QCOMPARE(decisionsCounted("optional.add") - adds, qsizetype(counted == QLatin1String("optional.add")));
    QCOMPARE(decisionsCounted("optional.pass") - passes,
             qsizetype(counted == QLatin1String("optional.pass")));
}

void tst_DetailDecisions::anUnanswerableInvitationGoesToTheCalendarApp_data()
{
    // An empty `handler` registers nothing. `handed` tells whether the button must end up enabled
    // and pass a file on.
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("handed");
    QTest::addRow("a calendar app is registered") << "other-calendar.desktop" << true;
    QTest::addRow("none is registered") << "" << false;
    // This program's own entry is the default here, and that must count as having no application:
    // the invitation would only come back to the program that cannot answer it.
    QTest::addRow("only this program is") << "tessel-calendar.desktop" << false;
}

void tst_DetailDecisions::anUnanswerableInvitationGoesToTheCalendarApp()
{
    QFETCH(QString, handler);
    QFETCH(bool, handed);
    HomeWorld world;
    // Registered before the card is built, because the bar begins asking the desktop as soon as
    // the card exists.
    if (!handler.isEmpty()) decisionsRegister(handler);
    world.write(HomeEvent(QStringLiteral("budget-7"), QStringLiteral("Budget review"),
                          berlin(2026, 3, 12, 14), berlin(2026, 3, 12, 15), false,
                          QString::fromLatin1(invitationLines)));
    CalendarStore &store = world.makeStore();
    const std::optional<Occurrence> invitation = decisionsFind(store, QStringLiteral("Budget review"));
    QVERIFY(invitation);
    QVERIFY(invitation->pending);
    const QString path = HomeWorld::root() + QStringLiteral("ann.lee@example.com/work/budget-7.ics");
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The bytes are kept for two comparisons: with the copy that is handed over, and with the same
    // file once both cards are done.
    const QByteArray before = original.readAll();
    original.close();

    for (const bool compact : {false, true}) {
        EventDetailView view({&store, &world.invites}, *invitation, nullptr, compact);
        view.show();
        // No answer buttons: the invitation store cannot answer this one.
        auto *bar = qobject_cast<AnswerElsewhereBar *>(view.bottomBar());
        QVERIFY(bar);
        QCOMPARE(bar->button()->text(), QString::fromLatin1(AnswerElsewhereBar::title));
        QCOMPARE(view.toast()->lift(), EventDetailView::toastLift);
        // The desktop is asked off the main thread; until it answers the button waits.
        QVERIFY(!bar->button()->isEnabled());
        // The answer comes from another thread, so the test polls for it for up to 20 seconds and
        // goes on as soon as it is there.
        QTRY_VERIFY_WITH_TIMEOUT(bar->settled(), 20000);
        QCOMPARE(bar->button()->isEnabled(), handed);
        QCOMPARE(bar->sentence()->isVisible(), !handed);
        if (!handed) {
            QCOMPARE(bar->sentence()->text(), QString::fromLatin1(AnswerElsewhereBar::noHandler));
            // A click on the disabled button must hand nothing over. The sentence beside it gives
            // the reason instead.
            QTest::mouseClick(bar->button(), Qt::LeftButton, {}, bar->button()->rect().center());
            QVERIFY(m_files.opened.isEmpty());
            continue;
        }
        QTest::mouseClick(bar->button(), Qt::LeftButton, {}, bar->button()->rect().center());
        QCOMPARE(m_files.opened.size(), 1);
        // Taken out of the list and not just read, so that the compact card's pass again starts
        // from an empty list and can expect exactly one file.
        const QUrl url = m_files.opened.takeFirst();
        QVERIFY(url.isLocalFile());
        QVERIFY(url.toLocalFile().endsWith(QLatin1String("Budget review.ics")));
        QFile copy(url.toLocalFile());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        const QByteArray text = copy.readAll();
        // The invitation's own text, made a request to answer: organizer, guests and UID as they are.
        QVERIFY(text.startsWith("BEGIN:VCALENDAR\nMETHOD:REQUEST\nVERSION:2.0\n"));
        QVERIFY(text.contains("UID:budget-7\n"));
        QVERIFY(text.contains(invitationLines));
        // With the one added METHOD line removed, the copy must equal the original byte for byte,
        // which shows that nothing else was changed, reordered or given other line ends.
        QCOMPARE(QString(text).remove(QStringLiteral("METHOD:REQUEST\n")).toUtf8(), before);
        QVERIFY(bar->sentence()->isHidden());
    }
    // The calendar's own file is left as it was.
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before);
}

void tst_DetailDecisions::anInvitationWithoutAFileSaysSo()
{
    HomeWorld world;
    // An application is registered on purpose, so that the missing file is the one reason left for
    // the button to stay off.
    decisionsRegister(QStringLiteral("other-calendar.desktop"));
    // An invitation known only from the account's feed: nothing of it is in the calendar folder.
    Occurrence o;
    o.id = QStringLiteral("cloud|ann@example.com/row-9@1773320400");
    o.title = QStringLiteral("Offsite");
    o.start = berlin(2026, 3, 12, 14);
    o.end = berlin(2026, 3, 12, 15);
    o.calendarTitle = QStringLiteral("Work");
    o.pending = true;
    EventDetailView view({nullptr, &world.invites}, o);
    view.show();
    auto *bar = qobject_cast<AnswerElsewhereBar *>(view.bottomBar());
    QVERIFY(bar);
    // Checked at once, without waiting: with no file to hand over the bar is settled as soon as
    // the card is built.
    QVERIFY(bar->settled());
    QVERIFY(!bar->button()->isEnabled());
    QVERIFY(bar->sentence()->isVisible());
    QCOMPARE(bar->sentence()->text(), QString::fromLatin1(AnswerElsewhereBar::noFile));
}

QTEST_MAIN(tst_DetailDecisions)
#include "tst_DetailDecisions.moc"
