/*
 * Checks a notice on a simulated timeline: how long its text stays, what is announced, what its
 * undo does and how NoticeToast draws it and takes clicks. Each test creates the
 * ShellDelay::Timeline before its Notice and moves time with advance, so nothing sleeps for real
 * seconds. The announcer, the forced dry run and the fixture override are static settings shared
 * by all tests, so cleanup puts them back after each one.
 */
#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/FixtureCalendar.h"
#include "kits/diagnostics/Usage.h"
#include "support/TempHome.h"

#include <QTest>
#include <QWidget>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Usage records may already hold earlier undos, so callers compare the count before and after
// rather than expecting a fixed number.
int noticeUndoCount()
{
    return int(Usage::recorded().count(QStringLiteral("write.undo")));
}
} // namespace

class tst_Notice : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_spoken.clear();
        Notice::setAnnouncer([this](const QString &text) { m_spoken.append(text); });
    }
    void cleanup()
    {
        Notice::setAnnouncer({});
        CalendarWriter::setForceDryRun(false);
        // An empty optional removes the override, whereas false would itself be a forced value.
        FixtureCalendar::overrideOn(std::nullopt);
    }
    void staysItsOwnTime_data();
    void staysItsOwnTime();
    void newerNoticeKeepsItsFullTime();
    void spokenOncePerShow();
    void undoHidesRunsOnceAndKeepsWhatItShows();
    void undoCountedOnlyOutsideDryRuns_data();
    void undoCountedOnlyOutsideDryRuns();
    void toastShape_data();
    void toastShape();
    void undoFrameTakesTheClick();

private:
    QStringList m_spoken;
};

void tst_Notice::staysItsOwnTime_data()
{
    QTest::addColumn<bool>("undo");
    QTest::addColumn<int>("ms");
    QTest::addRow("with undo, 8 s") << true << 8000;
    QTest::addRow("without, 4 s") << false << 4000;
}

void tst_Notice::staysItsOwnTime()
{
    QFETCH(bool, undo);
    QFETCH(int, ms);
    ShellDelay::Timeline time;
    Notice notice;
    // An empty Action means there is no undo, and that alone picks the shorter stay of 4 s instead
    // of 8.
    notice.show(QStringLiteral("Moved Lunch to Friday"), undo ? Notice::Action([] {}) : Notice::Action());
    QCOMPARE(notice.hasUndo(), undo);
    // Tests both sides of the limit: with undo the text is still there at 7999 ms and gone at
    // 8000.
    time.advance(ms - 1);
    QCOMPARE(notice.text(), std::optional<QString>("Moved Lunch to Friday"));
    time.advance(1);
    QCOMPARE(notice.text(), std::nullopt);
    QVERIFY(!notice.hasUndo());
}

// Each show starts its own wait, and an outdated wait must end without touching the newer text.
// Second appears at 2 s and lasts until 6, Third appears at 6 and lasts until 10, while the wait
// of First runs out in between at 8.
void tst_Notice::newerNoticeKeepsItsFullTime()
{
    ShellDelay::Timeline time;
    Notice notice;
    notice.show(QStringLiteral("First"), [] {});
    time.advance(2000);
    notice.show(QStringLiteral("Second"), {});
    time.advance(3999); // second 5.999
    QCOMPARE(notice.text(), std::optional<QString>("Second"));
    time.advance(1); // second 6
    QCOMPARE(notice.text(), std::nullopt);
    // The first one's wait at second 8 finds a newer notice and leaves the next one alone.
    notice.show(QStringLiteral("Third"), {});
    time.advance(2000);
    QCOMPARE(notice.text(), std::optional<QString>("Third"));
    time.advance(2000);
    QCOMPARE(notice.text(), std::nullopt);
    // By second 10 all three waits have run out, and none may be left on the timeline.
    QCOMPARE(time.pending(), 0);
}

void tst_Notice::spokenOncePerShow()
{
    ShellDelay::Timeline time;
    Notice notice;
    notice.show(QStringLiteral("Hid Standup"), [] {});
    notice.show(QStringLiteral("Added Lunch"), {});
    // The hint about undo is added to the spoken text only when there is an undo. No time passes
    // between the two shows, so a notice replaced at once has still been spoken.
    QCOMPARE(m_spoken, (QStringList{"Hid Standup. Undo is available.", "Added Lunch"}));
}

void tst_Notice::undoHidesRunsOnceAndKeepsWhatItShows()
{
    test::TempHome home;
    ShellDelay::Timeline time;
    Notice notice;
    int runs = 0;
    bool hiddenWhenRun = false;
    // The action checks from inside that the old text is already gone, then shows a notice of its
    // own. If runUndo hid the notice after the action instead of before it, the new text would be
    // wiped out.
    notice.show(QStringLiteral("Moved Lunch"), [&] {
        ++runs;
        hiddenWhenRun = !notice.text().has_value();
        notice.show(QStringLiteral("Lunch is back"), {});
    });
    time.advance(1000);
    notice.runUndo();
    QCOMPARE(runs, 1);
    QVERIFY(hiddenWhenRun);
    QCOMPARE(notice.text(), std::optional<QString>("Lunch is back"));
    notice.runUndo(); // no undo left: only hides
    QCOMPARE(runs, 1);
    QCOMPARE(notice.text(), std::nullopt);
    notice.show(QStringLiteral("Report"), {});
    // The old notice's wait (second 8) does not cut this one (shown at second 1, stays to 5).
    time.advance(3999);
    QCOMPARE(notice.text(), std::optional<QString>("Report"));
}

void tst_Notice::undoCountedOnlyOutsideDryRuns_data()
{
    QTest::addColumn<int>("mode"); // 0 writes, 1 forced dry run, 2 fixture, 3 "-calendarDryRun"
    QTest::addColumn<bool>("counted");
    QTest::addRow("real writes") << 0 << true;
    QTest::addRow("forced dry run") << 1 << false;
    QTest::addRow("fixture calendar") << 2 << false;
    QTest::addRow("-calendarDryRun") << 3 << false;
}

void tst_Notice::undoCountedOnlyOutsideDryRuns()
{
    QFETCH(int, mode);
    QFETCH(bool, counted);
    test::TempHome home;
    ShellDelay::Timeline time;
    // Modes 1 to 3 each switch on a single reason for a dry run, and mode 0 none, so a row that
    // fails points to one cause.
    CalendarWriter::setForceDryRun(mode == 1);
    FixtureCalendar::overrideOn(mode == 2);
    if (mode == 3) CalendarWriter::setLaunchArguments(QStringList{"app", "-calendarDryRun"});
    Notice notice;
    int runs = 0;
    const int before = noticeUndoCount();
    notice.show(QStringLiteral("Hid Lunch"), [&] { ++runs; });
    notice.runUndo();
    // The undo itself runs in every mode; only whether it is counted differs.
    QCOMPARE(runs, 1);
    QCOMPARE(noticeUndoCount(), before + (counted ? 1 : 0));
    if (mode == 3) CalendarWriter::setLaunchArguments(std::nullopt);
}

void tst_Notice::toastShape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("undo");
    QTest::addColumn<int>("lines");
    // Long enough to need more than three lines at the toast's width, so the rows that use it test
    // the cut.
    const QString longText =
        QStringLiteral("Moved the weekly planning meeting with the whole design team from "
                       "Tuesday morning to Thursday afternoon, and told every guest about "
                       "it by mail, including the three who had already declined it and "
                       "the room that was booked for it last month by somebody else");
    QTest::addRow("one line") << "Added Lunch" << false << 1;
    QTest::addRow("one line, undo") << "Added Lunch" << true << 1;
    QTest::addRow("cut at three lines") << longText << false << 3;
    QTest::addRow("cut at three lines, undo") << longText << true << 3;
}

void tst_Notice::toastShape()
{
    QFETCH(QString, text);
    QFETCH(bool, undo);
    QFETCH(int, lines);
    ShellDelay::Timeline time;
    Notice notice;
    QWidget host;
    host.resize(600, 400);
    NoticeToast toast(notice, &host);
    host.show();
    // isHidden is true only when the widget itself is hidden, so this holds although its host is
    // now showing.
    QVERIFY(toast.isHidden());
    notice.show(text, undo ? Notice::Action([] {}) : Notice::Action());
    QCOMPARE(toast.lineCount(), lines);
    QCOMPARE(toast.geometry().left(), NoticeToast::sideMargin);
    QCOMPARE(toast.geometry().width(), 600 - 2 * NoticeToast::sideMargin);
    // QRect's bottom is top plus height minus 1, hence the extra 1 when measuring the gap below
    // the toast.
    QCOMPARE(host.height() - toast.geometry().bottom() - 1, NoticeToast::bottomMargin);
    QCOMPARE(toast.undoRect().isEmpty(), !undo);
    if (undo) {
        QVERIFY(toast.undoRect().width() >= NoticeToast::undoMinWidth);
        QVERIFY(toast.undoRect().height() >= NoticeToast::undoMinHeight);
        QVERIFY(toast.undoRect().right() <= toast.width() - NoticeToast::padX);
    }
    // A text cut at the third line has to end in an ellipsis, so the reader can tell that
    // something is missing.
    if (lines == 3) QVERIFY(toast.lines().last().endsWith(QChar(0x2026)));
    // Narrower host, narrower toast.
    host.resize(400, 400);
    // No new show comes after the resize, so the toast must follow its host by itself.
    QCOMPARE(toast.geometry().width(), 400 - 2 * NoticeToast::sideMargin);
    time.advance(undo ? 8000 : 4000);
    QVERIFY(toast.isHidden());
}

void tst_Notice::undoFrameTakesTheClick()
{
    ShellDelay::Timeline time;
    Notice notice;
    QWidget host;
    host.resize(600, 400);
    NoticeToast toast(notice, &host);
    int runs = 0;
    notice.show(QStringLiteral("Hid Standup"), [&] { ++runs; });
    const QRect undo = toast.undoRect();
    // The frame's corner, outside the drawn word, still takes the click.
    QTest::mouseClick(&toast, Qt::LeftButton, {}, undo.topLeft() + QPoint(1, 1));
    QCOMPARE(runs, 1);
    QCOMPARE(notice.text(), std::nullopt);
    notice.show(QStringLiteral("Hid Standup"), [&] { ++runs; });
    // This point lies over the text at the left, outside the undo frame. The click must neither
    // run the undo, so runs stays at 1, nor hide the notice.
    QTest::mouseClick(&toast, Qt::LeftButton, {}, QPoint(NoticeToast::padX + 2, toast.height() / 2));
    QCOMPARE(runs, 1);
    QVERIFY(notice.text().has_value());
}

QTEST_MAIN(tst_Notice)
#include "tst_Notice.moc"
