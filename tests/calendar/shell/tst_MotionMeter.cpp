/*
 * Drives the shared MotionMeter through begin, frame, moved and lifted and reads back what it
 * leaves on disk: a JSON line per measurement, mid-gesture pictures and a file of scroll phase
 * counters. The meter is one object for the whole process, so init gives it a fresh temporary home
 * and a clock and display period read from the fixture, and cleanup ends a running measurement
 * before taking them away. Counters and shot numbers keep growing within the process, so the tests
 * compare them with values read beforehand. Finishing goes through the event loop, so a test has
 * to wait for measuring to turn false before it reads the file.
 */
#include "calendar/shell/MotionMeter.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;

// The paging bench on a clock the test moves: the lines it writes, the shots and the phase counters.
class tst_MotionMeter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void offTouchesNothing();
    void line_data();
    void line();
    void secondSwipeBeforeTheFinishContinues();
    void midGestureShotFromSixtyPoints();
    void countersAfterASecondOfQuiet();
    void framesAreTheWindowsUpdateRequests();
    void refreshMs_data();
    void refreshMs();

private:
    static void set(const char *key, bool on) { Defaults::standard().setValue(QString::fromLatin1(key), on); }
    // The lines of motion.jsonl, each parsed.
    static QList<QJsonObject> lines();
    void finishNow();

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<QWidget> m_view;
    // Seconds reported by the test clock. The meter reads it through the lambda set in init at
    // each call, so a plain assignment moves time.
    double m_now = 100.0;
    // Display period in seconds, read through a lambda in the same way; a test sets it before
    // begin.
    double m_period = 1.0 / 60.0;
};

QList<QJsonObject> tst_MotionMeter::lines()
{
    QFile file(MotionMeter::dir() + QStringLiteral("/motion.jsonl"));
    QList<QJsonObject> parsed;
    // A file that is not there yet gives an empty list, which lets a test check that nothing has
    // been written so far.
    if (!file.open(QIODevice::ReadOnly)) return parsed;
    const QByteArray text = file.readAll();
    // Every line ends with a line feed.
    if (!text.endsWith('\n')) return {};
    // Splitting after the final line feed leaves one empty piece, which is skipped. A row that is
    // not valid JSON still counts, as an empty object, so it shows up in the size and then fails
    // the field checks.
    for (const QByteArray &row : text.split('\n'))
        if (!row.isEmpty()) parsed.append(QJsonDocument::fromJson(row).object());
    return parsed;
}

void tst_MotionMeter::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_view = std::make_unique<QWidget>();
    m_view->resize(320, 200);
    m_now = 100.0;
    m_period = 1.0 / 60.0;
    MotionMeter &meter = MotionMeter::shared();
    meter.setClockForTests([this] { return m_now; });
    meter.setPeriodForTests([this](QWidget *) { return m_period; });
}

// Ends the measurement without the usual wait after a lift. The finish does not happen inside
// lifted, so QTRY_VERIFY spins the event loop until it has run. A timeout returns from this helper
// only, and the calling test carries on with its own checks. Calling it with nothing being
// measured does no harm, as cleanup relies on.
void tst_MotionMeter::finishNow()
{
    MotionMeter &meter = MotionMeter::shared();
    meter.lifted(0);
    QTRY_VERIFY(!meter.measuring());
}

void tst_MotionMeter::cleanup()
{
    // Comes first because the meter was given a raw pointer to the view and writes its line when
    // it finishes: the view, the clock and the temporary home must all still be there at that
    // point.
    finishNow();
    MotionMeter &meter = MotionMeter::shared();
    meter.setClockForTests({});
    meter.setPeriodForTests({});
    m_view.reset();
    m_home.reset();
}

// With the switch left off, each entry point is called once in the order of a real gesture, and
// none may start a measurement, count an event or create the folder.
void tst_MotionMeter::offTouchesNothing()
{
    MotionMeter &meter = MotionMeter::shared();
    const auto seen = meter.seen();
    meter.saw(ScrollPhase::began, {});
    meter.begin(QStringLiteral("days"), m_view.get());
    QVERIFY(!meter.measuring());
    meter.frame();
    meter.moved(120);
    meter.lifted(0);
    // Waits past the quiet time after which counters are written, so a delayed write would have
    // happened before the folder is checked.
    QTest::qWait(MotionMeter::countersQuietMs + 300);
    QCOMPARE(meter.seen(), seen);
    QVERIFY(!QDir(MotionMeter::dir()).exists());
}

void tst_MotionMeter::line_data()
{
    // Each row gives the frame times and travel of one gesture and the values its line must hold.
    // The expected travelLast is the last travel value, not a sum: -12 followed by -30.5 gives
    // -30.5.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QList<double>>("stamps"); // seconds after the start
    QTest::addColumn<QList<double>>("travel");
    QTest::addColumn<double>("period");
    QTest::addColumn<bool>("gridPlain");
    QTest::addColumn<bool>("pagerPlain");
    QTest::addColumn<QList<double>>("intervals");
    QTest::addColumn<int>("late");
    QTest::addColumn<double>("worst");
    QTest::addColumn<double>("refresh");
    QTest::addColumn<double>("travelLast");
    QTest::addColumn<bool>("plain");

    const double hz60 = 1.0 / 60.0;
    // Frame intervals of 1/64, 1/32 and 1/128 s: 15.625, 31.25 (late past 1.5 frames, and a half
    // that rounds away from zero) and 7.8125 ms.
    QTest::newRow("days: one late frame, the grid's plain mode")
        << QStringLiteral("days") << QList<double>{0.0, 0.015625, 0.046875, 0.0546875}
        << QList<double>{-12, -30.5} << hz60 << true << false << QList<double>{15.6, 31.3, 7.8} << 1 << 31.25
        << 16.67 << -30.5 << true;
    // The grid's switch is on and the pager's is off. A measurement labelled board follows the
    // pager's switch, so plain must be false here.
    QTest::newRow("board: the pager's plain mode")
        << QStringLiteral("board") << QList<double>{0.0, 0.015625} << QList<double>{40} << hz60 << true
        << false << QList<double>{15.6} << 0 << 15.625 << 16.67 << 40.0 << false;
    // An interval needs two frames, so the 10 ms between begin and the only frame is not reported,
    // and worst stays 0.
    QTest::newRow("one frame: no intervals")
        << QStringLiteral("days") << QList<double>{0.01} << QList<double>{5} << hz60 << false << false
        << QList<double>{} << 0 << 0.0 << 16.67 << 5.0 << false;
    QTest::newRow("no frames, no travel")
        << QStringLiteral("board") << QList<double>{} << QList<double>{} << hz60 << false << true
        << QList<double>{} << 0 << 0.0 << 16.67 << 0.0 << true;
    // A 2 ms display period is floored at 1/240 s, so a 7.8 ms interval is late.
    QTest::newRow("2 ms period floored")
        << QStringLiteral("days") << QList<double>{0.0, 0.0078125, 0.009765625} << QList<double>{1} << 0.002
        << false << false << QList<double>{7.8, 2.0} << 1 << 7.8125 << 4.17 << 1.0 << false;
}

void tst_MotionMeter::line()
{
    QFETCH(QString, label);
    QFETCH(QList<double>, stamps);
    QFETCH(QList<double>, travel);
    QFETCH(double, period);
    QFETCH(bool, gridPlain);
    QFETCH(bool, pagerPlain);
    set(MotionMeter::switchKey, true);
    set(MotionMeter::gridPlainKey, gridPlain);
    set(MotionMeter::pagerPlainKey, pagerPlain);
    m_period = period;
    MotionMeter &meter = MotionMeter::shared();
    // The line's time is read back as an ISO date that may lack fractions, so a stamp from the
    // same second could seem older than the start. One second of slack on each side absorbs that.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    meter.begin(label, m_view.get());
    QVERIFY(meter.measuring());
    for (double at : stamps) {
        // Where intervals are checked, the stamps are sums of powers of two. They stay exact when
        // added to 100, so rounding cases such as 15.625 and 31.25 ms reach the meter unchanged.
        m_now = 100.0 + at;
        meter.frame();
    }
    for (double t : travel)
        meter.moved(t);
    // The clock reads half a second after the start at the lift and 1.25 s when the event loop
    // runs the finish. Setting the second value after lifted but before the wait is what separates
    // lift_s from seconds.
    m_now = 100.5;
    meter.lifted(0);
    m_now = 101.25;
    QTRY_VERIFY(!meter.measuring());

    const QList<QJsonObject> written = lines();
    QCOMPARE(written.size(), 1);
    const QJsonObject &line = written.first();
    // Pins the exact number of fields; each of the 13 is checked by name below, so a new field
    // needs a new check here.
    QCOMPARE(line.size(), 13);
    QCOMPARE(line.value(QStringLiteral("label")).toString(), label);
    const QDateTime at = QDateTime::fromString(line.value(QStringLiteral("at")).toString(), Qt::ISODate);
    QVERIFY(at.isValid());
    QCOMPARE(at.timeSpec(), Qt::UTC);
    QVERIFY(at >= before && at <= QDateTime::currentDateTimeUtc().addSecs(1));
    QCOMPARE(line.value(QStringLiteral("seconds")).toDouble(), 1.25);
    QCOMPARE(line.value(QStringLiteral("lift_s")).toDouble(), 0.5);
    QTEST(line.value(QStringLiteral("refresh_ms")).toDouble(), "refresh");
    QCOMPARE(line.value(QStringLiteral("frames")).toInt(), int(stamps.size()));
    // toInt gives 0 for a missing or non-number value, which would pass unnoticed in the row
    // without frames. Checking the type closes that gap, as isBool does for plain.
    QVERIFY(line.value(QStringLiteral("frames")).isDouble());
    QList<double> intervals;
    for (const QJsonValue &v : line.value(QStringLiteral("intervals_ms")).toArray())
        intervals.append(v.toDouble());
    QTEST(intervals, "intervals");
    QTEST(line.value(QStringLiteral("late")).toInt(), "late");
    QTEST(line.value(QStringLiteral("worst_ms")).toDouble(), "worst");
    QCOMPARE(line.value(QStringLiteral("travel_updates")).toInt(), int(travel.size()));
    QTEST(line.value(QStringLiteral("travel_last")).toDouble(), "travelLast");
    QCOMPARE(line.value(QStringLiteral("shot")), QJsonValue(false));
    QTEST(line.value(QStringLiteral("plain")).toBool(), "plain");
    QVERIFY(line.value(QStringLiteral("plain")).isBool());
}

void tst_MotionMeter::secondSwipeBeforeTheFinishContinues()
{
    set(MotionMeter::switchKey, true);
    MotionMeter &meter = MotionMeter::shared();
    meter.begin(QStringLiteral("days"), m_view.get());
    meter.frame();
    meter.moved(-20);
    meter.lifted(); // the default 0.6 s
    // A second swipe before the finish: its own label is not taken, its frames and travel join.
    meter.begin(QStringLiteral("board"), m_view.get());
    m_now += 0.016;
    meter.frame();
    meter.moved(-45);
    // The finish waits in real time, not on the test clock, so the test sleeps longer than the
    // default 0.6 s. A measurement still running afterwards proves that the second begin called
    // off the first lift's finish.
    QTest::qWait(800);
    QVERIFY2(meter.measuring(), "the first lift's finish was cancelled");
    QVERIFY(lines().isEmpty());
    meter.lifted(0);
    QTRY_VERIFY(!meter.measuring());
    const QList<QJsonObject> written = lines();
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().value(QStringLiteral("label")).toString(), QStringLiteral("days"));
    QCOMPARE(written.first().value(QStringLiteral("frames")).toInt(), 2);
    QCOMPARE(written.first().value(QStringLiteral("travel_updates")).toInt(), 2);
    QCOMPARE(written.first().value(QStringLiteral("travel_last")).toDouble(), -45.0);
    // After the finish a swipe starts a measurement of its own, appended as a second line.
    meter.begin(QStringLiteral("board"), m_view.get());
    finishNow();
    QCOMPARE(lines().size(), 2);
    QCOMPARE(lines().last().value(QStringLiteral("label")).toString(), QStringLiteral("board"));
    // No travel was reported in this second measurement, so 0 shows that the -45 of the first was
    // not carried over.
    QCOMPARE(lines().last().value(QStringLiteral("travel_last")).toDouble(), 0.0);
}

void tst_MotionMeter::midGestureShotFromSixtyPoints()
{
    set(MotionMeter::switchKey, true);
    MotionMeter &meter = MotionMeter::shared();
    const QString dir = MotionMeter::dir();
    QVERIFY(QDir().mkpath(dir));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get(), tessel::test::mustComeMs));

    // Without "bench.motionShots": no shot.
    meter.begin(QStringLiteral("days"), m_view.get());
    // Well past the 60 point limit, so only the missing switch keeps the shot from being taken.
    meter.moved(-90);
    finishNow();
    QCOMPARE(lines().last().value(QStringLiteral("shot")), QJsonValue(false));
    QCOMPARE(QDir(dir).entryList({QStringLiteral("mid-*")}, QDir::Files), QStringList());

    set(MotionMeter::shotsKey, true);
    // No shot was taken in this process yet: the first is number 1.
    const int before = meter.shots();
    // The file name mid-days-1.png below depends on this. A test that takes a shot and runs before
    // this one would break both.
    QCOMPARE(before, 0);
    meter.begin(QStringLiteral("days"), m_view.get());
    meter.moved(59.9);
    QCOMPARE(meter.shots(), before);
    // The limit counts distance in either direction and includes 60 itself: 59.9 takes no shot,
    // -60 does.
    meter.moved(-60);
    QCOMPARE(meter.shots(), before + 1);
    meter.moved(-120); // one shot per measurement
    QCOMPARE(meter.shots(), before + 1);
    finishNow();
    QCOMPARE(lines().last().value(QStringLiteral("shot")), QJsonValue(true));
    const QString first = dir + QStringLiteral("/mid-days-1.png");
    QVERIFY2(QFile::exists(first), qPrintable(first));
    QImage image(first);
    QCOMPARE(image.size() / image.devicePixelRatio(), m_view->size());

    // The next measurement's shot takes the next number.
    meter.begin(QStringLiteral("board"), m_view.get());
    meter.moved(75);
    finishNow();
    // Shot numbers run on across labels, so the second shot is mid-board-2.png although it is the
    // first one for board.
    QVERIFY(QFile::exists(dir + QStringLiteral("/mid-board-%1.png").arg(before + 2)));

    // A missing folder: the shot counts, the file is not written (the folder is made only for the line).
    QVERIFY(QDir(dir).removeRecursively());
    meter.begin(QStringLiteral("days"), m_view.get());
    meter.moved(61);
    QCOMPARE(meter.shots(), before + 3);
    QVERIFY(!QFile::exists(dir + QStringLiteral("/mid-days-%1.png").arg(before + 3)));
    finishNow();
    // Removing the folder also removed the earlier lines. The finish made the folder and file
    // again, so only this measurement's line is left.
    QCOMPARE(lines().size(), 1);
    QCOMPARE(lines().last().value(QStringLiteral("shot")), QJsonValue(true));
}

void tst_MotionMeter::countersAfterASecondOfQuiet()
{
    set(MotionMeter::switchKey, true);
    MotionMeter &meter = MotionMeter::shared();
    const auto before = meter.seen();
    const QString path = MotionMeter::dir() + QStringLiteral("/motion-events.json");
    meter.saw({}, {});                                      // a classic wheel
    meter.saw(ScrollPhase::began, {});                      // fingers down
    meter.saw(ScrollPhase::changed, {});                    //
    meter.saw(ScrollPhase::ended, {});                      // fingers up
    meter.saw({}, ScrollPhase::changed);                    // coasting
    meter.saw(ScrollPhase::began | ScrollPhase::ended, {}); // both flags count
    QVERIFY(!QFile::exists(path));
    // The file must appear by itself once no event has come for the quiet time; the check just
    // before shows that saw does not write at once.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 3000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject counters = QJsonDocument::fromJson(file.readAll()).object();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical.
    QCOMPARE(counters.keys(),
             (QStringList{QStringLiteral("all"), QStringLiteral("began"), QStringLiteral("coast"),
                          QStringLiteral("ended"), QStringLiteral("phased")}));
    const auto grew = [&](const char *key) {
        return counters.value(QLatin1String(key)).toInt() - before.value(QLatin1String(key));
    };
    // Of the six calls, the four with a finger phase are phased; the plain wheel and the coasting
    // one are not. The last call carries both flags, so it raises began and ended to 2 each but
    // phased only once.
    QCOMPARE(grew("all"), 6);
    QCOMPARE(grew("phased"), 4);
    QCOMPARE(grew("began"), 2);
    QCOMPARE(grew("ended"), 2);
    QCOMPARE(grew("coast"), 1);
}

void tst_MotionMeter::framesAreTheWindowsUpdateRequests()
{
    set(MotionMeter::switchKey, true);
    // Frames come from real painting in this test, so the fixed test clock is taken out.
    MotionMeter::shared().setClockForTests({});
    auto *child = new QWidget(m_view.get());
    child->setGeometry(10, 10, 100, 100);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get(), tessel::test::mustComeMs));
    MotionMeter &meter = MotionMeter::shared();
    // A child widget is passed on purpose: the frames to count are those of the window it sits in.
    meter.begin(QStringLiteral("days"), child);
    for (int i = 0; i < 3; ++i) {
        child->update();
        // Pausing between updates lets each one be painted on its own; requests made back to back
        // would merge into one frame. The check below allows one frame more than the three asked
        // for.
        QTest::qWait(30);
    }
    finishNow();
    const int frames = lines().last().value(QStringLiteral("frames")).toInt();
    QVERIFY2(frames >= 3 && frames <= 4, qPrintable(QString::number(frames)));
    // After the finish the window's frames are no longer counted.
    child->update();
    QTest::qWait(30);
    QVERIFY(!meter.measuring());
}

void tst_MotionMeter::refreshMs_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("ms");
    QTest::newRow("60 Hz") << 1.0 / 60.0 << 16.67;
    QTest::newRow("144 Hz") << 1.0 / 144.0 << 6.94;
    QTest::newRow("2 ms: the 240 Hz floor") << 0.002 << 4.17;
    // Zero means the period is not known and is taken as 60 Hz. That case has to come before the
    // 1/240 s floor, which would otherwise turn it into 4.17 ms.
    QTest::newRow("unknown: 60 Hz") << 0.0 << 16.67;
}

void tst_MotionMeter::refreshMs()
{
    QFETCH(double, seconds);
    QTEST(MotionMeter::refreshMs(seconds), "ms");
}

QTEST_MAIN(tst_MotionMeter)
#include "tst_MotionMeter.moc"
