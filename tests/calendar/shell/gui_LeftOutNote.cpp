// A calendar file the calendar cannot show whole says so in the calendar window, not only in the system
// log: a line at the window's foot counts the files, a person reaches it with Tab and opens their list
// with Return, Space or a click, and the line goes when the files do.

#include "calendar/home/HomeView.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromeText.h"
#include "calendar/shell/LeftOutNote.h"
#include "calendar/shell/LeftOutSheet.h"
#include "calendar/shell/RootView.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/IcsReader.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <ctime>
#include <sys/stat.h>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Real keys and clicks through the X server, as a person gives them.
void leftOutXdo(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(p.waitForFinished(60000), "xdotool did not finish");
}

void leftOutKey(const QString &key)
{
    leftOutXdo({QStringLiteral("key"), key});
}

// A file whose one line is longer than the reader takes: it cannot be read at all.
QByteArray leftOutLongLine()
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Left Out//EN\r\nBEGIN:VEVENT\r\nUID:long@t\r\n"
           "DTSTAMP:20260101T000000Z\r\nDTSTART:20260310T090000Z\r\nSUMMARY:Long\r\nDESCRIPTION:" +
           QByteArray(IcsReader::maxLineBytes + 16, 'x') + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

LeftOutSheet *leftOutSheet(const TesselCalendarWindow &window)
{
    return qobject_cast<LeftOutSheet *>(window.sheets()->top());
}
} // namespace

class gui_LeftOutNote : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        HomeView::install();
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
    }
    void cleanupTestCase() { HomeView::setLaunchArgumentsForTests(std::nullopt); }
    void leftOutFilesAreNamedUntilTheyGo();
};

void gui_LeftOutNote::leftOutFilesAreNamedUntilTheyGo()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    const QString work = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/");
    const QString longPath = work + QStringLiteral("long.ics");
    const QString pipePath = work + QStringLiteral("pipe.ics");
    QVERIFY(test::VdirFixture::write(longPath, leftOutLongLine()));
    QCOMPARE(::mkfifo(QFile::encodeName(pipePath).constData(), 0600), 0);

    TesselCalendarWindow window;
    window.resize(1180, 820);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, 60000));
    QTRY_VERIFY(qobject_cast<HomeView *>(window.root()->content()));
    LeftOutNote *note = window.leftOutNote();
    QVERIFY(note);

    // Both files named, the line under every view: the root ends where the line begins.
    QTRY_VERIFY(note->isVisible());
    QTRY_COMPARE(note->headlineText()->text(), QStringLiteral("2 calendar files are not shown whole"));
    QCOMPARE(note->headlineText()->accessibleName(), note->headlineText()->text());
    QVERIFY(note->toolTip().contains(longPath));
    QVERIFY(note->toolTip().contains(pipePath));
    QCOMPARE(note->geometry().bottom(), window.height() - 1);
    QTRY_COMPARE(window.root()->geometry().bottom() + 1, note->geometry().top());
    // For a person to look at (kept when TESSEL_SHOT_DIR is set).
    const test::ShotFolder shots(QStringLiteral("gui_LeftOutNote"));
    window.grab().save(shots.file(QStringLiteral("line.png")));
    ChromeButton *show = note->showButton();
    QCOMPARE(show->accessibleName(), QStringLiteral("Show the calendar files not shown whole"));

    // Tab comes to its button from the window's views (bounded by the window's controls).
    const qsizetype controls = window.findChildren<QWidget *>().size();
    qsizetype presses = 0;
    // The keyboard starts in the views, not on the line; Tab comes to the line's button after them.
    QVERIFY(QApplication::focusWidget() != show);
    while (QApplication::focusWidget() != show) {
        QVERIFY2(presses++ < controls, "Tab never comes to the left-out line");
        QWidget *before = QApplication::focusWidget();
        leftOutKey(QStringLiteral("Tab"));
        // Each press lands before the next is sent.
        QVERIFY2(QTest::qWaitFor([before] { return QApplication::focusWidget() != before; },
                                 tessel::test::mustComeMs),
                 "Tab does not move the keyboard");
    }

    // Return opens the list: each file's path and why; Escape closes it and gives the keyboard back.
    leftOutKey(QStringLiteral("Return"));
    QTRY_VERIFY(leftOutSheet(window));
    QStringList entries = leftOutSheet(window)->entries();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0), longPath + QStringLiteral("\nNot shown: A line longer than 4 MB"));
    QCOMPARE(entries.at(1), pipePath + QStringLiteral("\nNot shown: It is not a regular file"));
    QTRY_COMPARE(QApplication::focusWidget(), leftOutSheet(window)->doneButton());
    window.grab().save(shots.file(QStringLiteral("list.png")));
    leftOutKey(QStringLiteral("Escape"));
    QTRY_VERIFY(!leftOutSheet(window));
    QTRY_COMPARE(QApplication::focusWidget(), show);
    leftOutKey(QStringLiteral("space"));
    QTRY_VERIFY(leftOutSheet(window));

    // The list follows the files while it shows: one goes, then the other, and the list and the line
    // go with the last; the root takes the window's height back.
    QVERIFY(QFile::remove(pipePath));
    QTRY_COMPARE(note->headlineText()->text(), QStringLiteral("1 calendar file is not shown whole"));
    QTRY_COMPARE(leftOutSheet(window)->entries().size(), 1);
    QVERIFY(QFile::remove(longPath));
    QTRY_VERIFY(!note->isVisible());
    QTRY_VERIFY(!leftOutSheet(window));
    QTRY_COMPARE(window.root()->geometry().bottom(), window.height() - 1);

    // A file left out again brings the line back; a click opens the list, Done closes it.
    QVERIFY(test::VdirFixture::write(longPath, leftOutLongLine()));
    QTRY_VERIFY(note->isVisible());
    QTRY_COMPARE(note->headlineText()->text(), QStringLiteral("1 calendar file is not shown whole"));
    const QPoint at = show->mapToGlobal(show->rect().center());
    leftOutXdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    leftOutXdo({QStringLiteral("click"), QStringLiteral("1")});
    QTRY_VERIFY(leftOutSheet(window));
    QCOMPARE(leftOutSheet(window)->entries(),
             QStringList{longPath + QStringLiteral("\nNot shown: A line longer than 4 MB")});
    leftOutSheet(window)->doneButton()->click();
    QTRY_VERIFY(!leftOutSheet(window));
}

QTEST_MAIN(gui_LeftOutNote)
#include "gui_LeftOutNote.moc"
