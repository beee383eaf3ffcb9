/*
 * Checks the idea nudge's counters and its rule for showing by passing each moment in as an
 * argument, so no test has to wait or replace the clock. A NudgeWorld comes first in each test,
 * because it sets the application key from which the names of the stored values are built. The
 * tests then mix calls on IdeaNudge with direct reads and writes in Defaults, which pins down both
 * the behaviour and the stored form. Data-driven tests build their world once per row, so rows do
 * not share counters.
 */
#include "kits/feedback/Feedback.h"
#include "kits/feedback/IdeaNudge.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QTest>

using namespace tessel;

namespace {
constexpr double nudgeDay = 86400;
const QDateTime nudgeBase = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// Works in milliseconds so that parts of a day survive: 6 hours is 0.25 day, exact in a double,
// and gives 21600000 ms, which keeps the boundary row in sessions_data() precise.
QDateTime nudgeAt(double daysAfterBase)
{
    return nudgeBase.addMSecs(qint64(daysAfterBase * nudgeDay * 1000));
}

// Goes through nudgeAt() so that a stored time and a time passed to IdeaNudge for the same day
// agree; day 20 gives 1801728000.
double nudgeSeconds(double daysAfterBase)
{
    return double(nudgeAt(daysAfterBase).toSecsSinceEpoch());
}

// Reads the prefix at each call, so it is of use only once a NudgeWorld has set the application
// key.
QString nudgeKey(const char *name)
{
    return IdeaNudge::prefix() + QString::fromLatin1(name);
}

// A configured hub in a fresh home, as the calendar window sets it up.
struct NudgeWorld
{
    NudgeWorld()
    {
        Feedback::configure([](FeedbackConfiguration &configuration) {
            configuration = FeedbackConfiguration::initial();
            configuration.appKey = QStringLiteral("tesselcalendar");
        });
    }
    // The configuration is shared by the whole process, so it is put back for the next test. This
    // body runs before the home member is destroyed.
    ~NudgeWorld()
    {
        Feedback::configure(
            [](FeedbackConfiguration &configuration) { configuration = FeedbackConfiguration::initial(); });
    }
    test::TempHome home;
};
} // namespace

// The idea nudge's sessions, its rule for when the prompt may show, and what shows, dismissals and
// reports leave behind in the defaults.
class tst_IdeaNudge : public QObject
{
    Q_OBJECT
private slots:
    void keysCarryTheApplicationKey();
    void sessions_data();
    void sessions();
    void eligibility_data();
    void eligibility();
    void dismissalsTurnThePromptOffAndReportsKeepItOff();
    void showTimes_data();
    void showTimes();
};

void tst_IdeaNudge::keysCarryTheApplicationKey()
{
    NudgeWorld world;
    // Spelled out instead of built with nudgeKey(), so that a change to the stored names fails
    // here; installed copies would lose their counters under a new name.
    QCOMPARE(IdeaNudge::prefix(), QStringLiteral("kestrano.fbnudge.tesselcalendar."));
    IdeaNudge::recordSubmission(nudgeAt(0));
    QCOMPARE(Defaults::standard().doubleValue(QStringLiteral("kestrano.fbnudge.tesselcalendar.lastSubmitAt")),
             std::optional<double>(nudgeSeconds(0)));
}

void tst_IdeaNudge::sessions_data()
{
    QTest::addColumn<double>("gapHours");
    QTest::addColumn<int>("counted");
    QTest::addRow("5 hours apart count once") << 5.0 << 1;
    QTest::addRow("exactly 6 hours apart count once") << 6.0 << 1;
    QTest::addRow("7 hours apart count twice") << 7.0 << 2;
}

void tst_IdeaNudge::sessions()
{
    QFETCH(double, gapHours);
    QFETCH(int, counted);
    NudgeWorld world;
    // A fresh install: "lastSession" reads 0, so the first note counts and stamps "firstSeen".
    QCOMPARE(IdeaNudge::noteSession(nudgeAt(0)), 1);
    QCOMPARE(Defaults::standard().doubleOr(nudgeKey("firstSeen"), 0), nudgeSeconds(0));
    // The return value is the running count: a gap of 7 hours gives 2, while 5 hours, or exactly
    // 6, leaves it at 1.
    QCOMPARE(IdeaNudge::noteSession(nudgeAt(gapHours / 24)), counted);
    QCOMPARE(Defaults::standard().doubleOr(nudgeKey("firstSeen"), 0), nudgeSeconds(0));
}

void tst_IdeaNudge::eligibility_data()
{
    // Every row: "now" is day 100; times are days before it; -1 means not stored.
    QTest::addColumn<double>("sessions");
    QTest::addColumn<double>("firstSeenAgo");
    QTest::addColumn<double>("submitAgo");
    QTest::addColumn<double>("dismissAgo");
    QTest::addColumn<QList<double>>("showsAgo");
    QTest::addColumn<bool>("off");
    QTest::addColumn<bool>("eligible");
    const QList<double> none;
    QTest::addRow("3 sessions, 4 days, no history") << 3.0 << 4.0 << -1.0 << -1.0 << none << false << true;
    QTest::addRow("2 sessions") << 2.0 << 4.0 << -1.0 << -1.0 << none << false << false;
    QTest::addRow("turned off") << 9.0 << 40.0 << -1.0 << -1.0 << none << true << false;
    QTest::addRow("first seen 2 days ago") << 3.0 << 2.0 << -1.0 << -1.0 << none << false << false;
    // Pairs of rows sit on either side of a limit. The waits include their last day: exactly 3
    // days since the first session, 90 since a report or 14 since a dismissal is enough.
    QTest::addRow("first seen exactly 3 days ago") << 3.0 << 3.0 << -1.0 << -1.0 << none << false << true;
    QTest::addRow("report 89 days ago") << 9.0 << 99.0 << 89.0 << -1.0 << none << false << false;
    QTest::addRow("report 90 days ago") << 9.0 << 99.0 << 90.0 << -1.0 << none << false << true;
    QTest::addRow("dismissed 13 days ago") << 9.0 << 99.0 << -1.0 << 13.0 << none << false << false;
    QTest::addRow("dismissed 14 days ago") << 9.0 << 99.0 << -1.0 << 14.0 << none << false << true;
    QTest::addRow("one show 20 days ago, 7 sessions")
        << 7.0 << 99.0 << -1.0 << -1.0 << QList<double>{20} << false << false;
    QTest::addRow("one show 20 days ago, 8 sessions")
        << 8.0 << 99.0 << -1.0 << -1.0 << QList<double>{20} << false << true;
    QTest::addRow("one show 10 days ago, 8 sessions")
        << 8.0 << 99.0 << -1.0 << -1.0 << QList<double>{10} << false << false;
    // With two shows behind it the prompt needs no 8 sessions, as it does after one: 3 are enough
    // here, the latest show being 15 days back.
    QTest::addRow("two shows, the latest 15 days ago")
        << 3.0 << 99.0 << -1.0 << -1.0 << QList<double>{80, 15} << false << true;
    QTest::addRow("three shows in the last year")
        << 20.0 << 500.0 << -1.0 << -1.0 << QList<double>{364, 200, 100} << false << false;
    // Only shows less than 365 days old count towards the limit of three, so the oldest drops out
    // here and two remain.
    QTest::addRow("three shows, the oldest a year old")
        << 20.0 << 500.0 << -1.0 << -1.0 << QList<double>{365, 200, 100} << false << true;
}

void tst_IdeaNudge::eligibility()
{
    QFETCH(double, sessions);
    QFETCH(double, firstSeenAgo);
    QFETCH(double, submitAgo);
    QFETCH(double, dismissAgo);
    QFETCH(QList<double>, showsAgo);
    QFETCH(bool, off);
    QFETCH(bool, eligible);
    NudgeWorld world;
    // Day 600 leaves room for the longest offset in the table: 500 days back is still day 100
    // after the base.
    const double now = 600;
    Defaults &defaults = Defaults::standard();
    defaults.setValue(nudgeKey("sessions"), sessions);
    defaults.setValue(nudgeKey("firstSeen"), nudgeSeconds(now - firstSeenAgo));
    // A negative offset leaves the key out altogether, which tests a missing value and not a time
    // of zero.
    if (submitAgo >= 0) defaults.setValue(nudgeKey("lastSubmitAt"), nudgeSeconds(now - submitAgo));
    if (dismissAgo >= 0) defaults.setValue(nudgeKey("lastDismissAt"), nudgeSeconds(now - dismissAgo));
    if (off) defaults.setValue(nudgeKey("off"), true);
    QList<double> shows;
    for (double ago : showsAgo)
        shows.append(nudgeSeconds(now - ago));
    IdeaNudge::setShownAt(shows);
    QCOMPARE(IdeaNudge::eligible(nudgeAt(now)), eligible);
}

void tst_IdeaNudge::dismissalsTurnThePromptOffAndReportsKeepItOff()
{
    NudgeWorld world;
    Defaults &defaults = Defaults::standard();
    IdeaNudge::recordDismissal(nudgeAt(0));
    IdeaNudge::recordDismissal(nudgeAt(20));
    QVERIFY(!defaults.boolOr(nudgeKey("off"), false));
    IdeaNudge::recordDismissal(nudgeAt(40));
    QCOMPARE(defaults.doubleOr(nudgeKey("dismissals"), 0), 3.0);
    QCOMPARE(defaults.doubleOr(nudgeKey("lastDismissAt"), 0), nudgeSeconds(40));
    QVERIFY(defaults.boolOr(nudgeKey("off"), false));

    // A report sets the count of dismissals back to 0 but does not lift the "off" that the third
    // dismissal set.
    IdeaNudge::recordSubmission(nudgeAt(50));
    // The fallback of -1 tells a stored 0 from a missing key.
    QCOMPARE(defaults.doubleOr(nudgeKey("dismissals"), -1), 0.0);
    QCOMPARE(defaults.doubleOr(nudgeKey("lastSubmitAt"), 0), nudgeSeconds(50));
    QVERIFY(defaults.boolOr(nudgeKey("off"), false));
    // Day 500 is 450 days after the report and 460 after the last dismissal, so neither of those
    // waits is still running.
    QVERIFY(!IdeaNudge::eligible(nudgeAt(500)));
}

void tst_IdeaNudge::showTimes_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QList<double>>("read");
    QTest::addRow("absent") << QVariant() << QList<double>{};
    QTest::addRow("a text") << QVariant(QStringLiteral("yesterday")) << QList<double>{};
    // One entry that is not a number voids the whole list; the 1.0 before it is not kept.
    QTest::addRow("a list with a text in it")
        << QVariant(QVariantList{1.0, QStringLiteral("2")}) << QList<double>{};
    QTest::addRow("numbers") << QVariant(QVariantList{1.5, 2}) << QList<double>{1.5, 2};
}

void tst_IdeaNudge::showTimes()
{
    QFETCH(QVariant, stored);
    QFETCH(QList<double>, read);
    NudgeWorld world;
    if (stored.isValid()) Defaults::standard().setValue(nudgeKey("shownAt"), stored);
    QCOMPARE(IdeaNudge::shownAt(), read);

    // Writing 8 show times keeps the last 6; a show is appended to what reads.
    IdeaNudge::setShownAt({1, 2, 3, 4, 5, 6, 7, 8});
    QCOMPARE(IdeaNudge::shownAt(), (QList<double>{3, 4, 5, 6, 7, 8}));
    // The six kept times and the new 9 make seven, so the oldest, 3, falls off.
    IdeaNudge::recordShown(QDateTime::fromSecsSinceEpoch(9, Qt::UTC));
    QCOMPARE(IdeaNudge::shownAt(), (QList<double>{4, 5, 6, 7, 8, 9}));
}

// These tests create no widgets, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_IdeaNudge)
#include "tst_IdeaNudge.moc"
