/*
 * Checks how two-finger scrolling becomes page movement, at two levels. The first tests feed
 * phases and deltas straight into Tracker and Swipe and compare the results. The others send real
 * wheel events to a window that counts what reaches it, so the count tells swallowed events from
 * passed ones. TrackpadSlide follows the fingers and swallows the gestures it claims;
 * TrackpadPager reports one step per swipe and swallows nothing. Streams without phases end either
 * by a real idle timer or by a gap in their time stamps, so some tests wait in real time.
 */
#include "calendar/paging/TrackpadPager.h"
#include "calendar/paging/TrackpadSlide.h"
#include "calendar/shell/MotionMeter.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

using namespace tessel;
using namespace tessel::calendar;
using Tracker = TrackpadSlide::Tracker;
using State = Tracker::State;
using Kind = Tracker::Step::Kind;

namespace {
// One call to Tracker::add. The movement and the time default to zero; dx and dy are the change
// since the event before, not totals, and t is in seconds.
struct Ev
{
    ScrollPhases phase;
    ScrollPhases momentum;
    double dx = 0, dy = 0, t = 0;
};
const ScrollPhases began = ScrollPhase::began;
const ScrollPhases changed = ScrollPhase::changed;
const ScrollPhases ended = ScrollPhase::ended;
const ScrollPhases cancelled = ScrollPhase::cancelled;
const ScrollPhases mayBegin = ScrollPhase::mayBegin;
const ScrollPhases stationary = ScrollPhase::stationary;
// Left empty on purpose: it marks an event that has no finger phase, or none of momentum.
const ScrollPhases none;
} // namespace

// A small window with a paged area in its middle and a wheel counter behind it.
class WheelCounter : public QWidget
{
public:
    using QWidget::QWidget;
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *e) override
    {
        // Counts the events that were not swallowed on their way here. Accepting them ends their
        // journey, so none is passed on to a parent.
        ++wheels;
        e->accept();
    }
};

class tst_Trackpad : public QObject
{
    Q_OBJECT
private slots:
    void transitions_data();
    void transitions();
    void releaseSpeed_data();
    void releaseSpeed();
    void swipe_data();
    void swipe();
    void swipeStepsOnceAndTheNextSwipeAgain();
    void wheelNotchesNeverPageNorAreSwallowed();
    void claimedGestureAndItsMomentumAreSwallowed();
    void phaselessTouchpadStreamSlidesAndEndsWhenQuiet();
    void pauseInTheStreamEndsOneGestureAndBeginsTheNext();
    void phaselessStreamSwipesOncePerStream();
    void gestureStartingOutsideTheAreaIsNotSeen();
    void benchRecordsOnlyWhenSwitchedOn();

private:
    static void send(QWidget *window, Qt::ScrollPhase phase, QPoint at, QPoint pixels, ulong ms);
    // A wheel event as Qt's X11 backend gives it: no phase; pixel deltas from a touchpad, only an
    // angle from a mouse wheel's notch.
    static void sendPhaseless(QWidget *window, QPoint at, QPoint pixels, QPoint angle, ulong ms);
};

// In each row the events run through one tracker; kind, offset and swallow describe the step of
// the last event, and state is where the tracker stands after it.
void tst_Trackpad::transitions_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<QList<Ev>>("events");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("swallow");
    QTest::addColumn<int>("state");
    const int h = Qt::Horizontal, v = Qt::Vertical;
    QTest::addRow("may-begin changes nothing")
        << h << QList<Ev>{{mayBegin, none, 9, 0, 0}} << int(Kind::none) << 0.0 << false << int(State::idle);
    // 3 points are too few to decide. The next row reaches 7 and claims the gesture with all 7, so
    // the points spent deciding are not lost.
    QTest::addRow("began under the slop keeps deciding")
        << h << QList<Ev>{{began, none, 3, 0, 0}} << int(Kind::none) << 0.0 << false << int(State::deciding);
    QTest::addRow("along the axis claims with the whole total")
        << h << QList<Ev>{{began, none, 3, 0, 0}, {changed, none, 4, 1, 0.01}} << int(Kind::began) << 7.0
        << true << int(State::ours);
    // The totals are 5 and 5. Only a clear lead along the axis claims a gesture; otherwise it is
    // left to whatever else scrolls.
    QTest::addRow("a tie goes to theirs")
        << h << QList<Ev>{{began, none, 3, 3, 0}, {changed, none, 2, 2, 0.01}} << int(Kind::none) << 0.0
        << false << int(State::theirs);
    QTest::addRow("a tie is theirs on the vertical axis too")
        << v << QList<Ev>{{began, none, 3, 3, 0}, {changed, none, 2, 2, 0.01}} << int(Kind::none) << 0.0
        << false << int(State::theirs);
    QTest::addRow("theirs ends to idle")
        << h << QList<Ev>{{began, none, 3, 3, 0}, {changed, none, 2, 2, 0.01}, {ended, none, 0, 0, 0.02}}
        << int(Kind::none) << 0.0 << false << int(State::idle);
    QTest::addRow("undecided end goes idle")
        << h << QList<Ev>{{began, none, 1, 0, 0}, {ended, none, 1, 0, 0.01}} << int(Kind::none) << 0.0
        << false << int(State::idle);
    // 2 points are undecided and the last event brings the total to 10. The tracker answers with a
    // single ended step, so code that reads the steps can meet an end with no began before it.
    QTest::addRow("claim and end in one event")
        << h << QList<Ev>{{began, none, 2, 0, 0}, {ended, none, 8, 0, 0.01}} << int(Kind::ended) << 10.0
        << true << int(State::coasting);
    // 7 - 3 is 4: the offset may shrink again without the claim being given up.
    QTest::addRow("ours moves on") << h << QList<Ev>{{began, none, 7, 0, 0}, {changed, none, -3, 0, 0.01}}
                                   << int(Kind::changed) << 4.0 << true << int(State::ours);
    QTest::addRow("ours stationary is a change")
        << h << QList<Ev>{{began, none, 7, 0, 0}, {stationary, none, 0, 0, 0.01}} << int(Kind::changed) << 7.0
        << true << int(State::ours);
    QTest::addRow("ours ends to coasting")
        << h << QList<Ev>{{began, none, 7, 0, 0}, {ended, none, 0, 0, 0.01}} << int(Kind::ended) << 7.0
        << true << int(State::coasting);
    // A cancel is reported as an end, just like a lift, but goes to idle and not to coasting, so
    // momentum that follows it is not swallowed.
    QTest::addRow("ours cancelled goes idle")
        << h << QList<Ev>{{began, none, 7, 0, 0}, {cancelled, none, 0, 0, 0.01}} << int(Kind::ended) << 7.0
        << true << int(State::idle);
    QTest::addRow("vertical tracker leaves a horizontal swipe")
        << v << QList<Ev>{{began, none, 7, 0, 0}} << int(Kind::none) << 0.0 << false << int(State::theirs);
    // Even 40 points do not start a gesture whose beginning was not seen.
    QTest::addRow("idle ignores a change")
        << h << QList<Ev>{{changed, none, 40, 0, 0}} << int(Kind::none) << 0.0 << false << int(State::idle);
    // The momentum belongs to a gesture that was claimed, so it is swallowed but moves nothing: no
    // kind and no offset.
    QTest::addRow("coasting swallows momentum")
        << h << QList<Ev>{{began, none, 7, 0, 0}, {ended, none, 0, 0, 0.01}, {none, changed, 30, 0, 0.02}}
        << int(Kind::none) << 0.0 << true << int(State::coasting);
    QTest::addRow("momentum end leaves coasting, swallowed")
        << h << QList<Ev>{{began, none, 7, 0, 0}, {ended, none, 0, 0, 0.01}, {none, ended, 0, 0, 0.5}}
        << int(Kind::none) << 0.0 << true << int(State::idle);
    QTest::addRow("momentum when not coasting passes")
        << h << QList<Ev>{{none, changed, 30, 0, 0}} << int(Kind::none) << 0.0 << false << int(State::idle);
    // While coasting, momentum is swallowed but a finger event without a began is not; it passes
    // and leaves the state alone.
    QTest::addRow("coasting ignores a change")
        << h << QList<Ev>{{began, none, 7, 0, 0}, {ended, none, 0, 0, 0.01}, {changed, none, 9, 0, 0.5}}
        << int(Kind::none) << 0.0 << false << int(State::coasting);
    // The offset is -8, not 7 - 8: a new gesture starts its total from zero even though no
    // momentum end came first.
    QTest::addRow("a new began leaves coasting")
        << h << QList<Ev>{{began, none, 7, 0, 0}, {ended, none, 0, 0, 0.01}, {began, none, -8, 0, 3}}
        << int(Kind::began) << -8.0 << true << int(State::ours);
}

void tst_Trackpad::transitions()
{
    QFETCH(int, axis);
    QFETCH(QList<Ev>, events);
    QFETCH(int, kind);
    QFETCH(double, offset);
    QFETCH(bool, swallow);
    QFETCH(int, state);
    Tracker tracker;
    Tracker::Step step;
    for (const Ev &e : events)
        step = tracker.add(e.phase, e.momentum, e.dx, e.dy, e.t, Qt::Orientation(axis));
    QCOMPARE(int(step.kind), kind);
    QCOMPARE(step.offset, offset);
    QCOMPARE(step.swallow, swallow);
    // The state alone would not show a wrong step, nor the step a wrong state, so both are
    // compared.
    QCOMPARE(int(tracker.state), state);
}

void tst_Trackpad::releaseSpeed_data()
{
    QTest::addColumn<QList<Ev>>("samples");
    QTest::addColumn<double>("at");
    QTest::addColumn<double>("speed");
    const QList<Ev> three{
        {began, none, 5, 0, 0.0}, {changed, none, 10, 0, 0.02}, {changed, none, 10, 0, 0.04}};
    // The first sample marks the start of the time and its own 5 points do not count: 10 + 10
    // points in 0.04 s is 500.
    QTest::addRow("three samples at the last") << three << 0.04 << 500.0;
    // Released at 0.115, the sample at 0.0 is older than a tenth of a second and drops out. That
    // leaves 10 points over the 0.095 s since the sample at 0.02, about 105.
    QTest::addRow("late release keeps the last two") << three << 0.115 << 10.0 / 0.095;
    QTest::addRow("one sample is still") << QList<Ev>{{began, none, 9, 0, 0.0}} << 0.0 << 0.0;
    // Two samples with one time stamp would divide by zero, so at least 1/120 s is assumed: 10 *
    // 120 is 1200.
    QTest::addRow("two at once divide by a 120th")
        << QList<Ev>{{began, none, 7, 0, 0.5}, {changed, none, 10, 0, 0.5}} << 0.5 << 1200.0;
}

void tst_Trackpad::releaseSpeed()
{
    QFETCH(QList<Ev>, samples);
    QFETCH(double, at);
    QFETCH(double, speed);
    Tracker tracker;
    for (const Ev &e : samples)
        tracker.add(e.phase, e.momentum, e.dx, e.dy, e.t, Qt::Horizontal);
    // The tolerance is wide enough for rounding in the division, and the message shows the
    // measured speed when the check fails.
    QVERIFY2(std::abs(tracker.releaseSpeed(at) - speed) < 0.05,
             qPrintable(QString::number(tracker.releaseSpeed(at))));
}

void tst_Trackpad::swipe_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("step");
    // 70 along with 20 across is a swipe, while 70 with 50 across in the next row is not. The rows
    // with 61 and -59 sit on either side of the 60 points needed.
    QTest::addRow("left and a little down is next") << -70.0 << 20.0 << false << +1;
    QTest::addRow("too much across is nothing") << 70.0 << 50.0 << false << 0;
    QTest::addRow("right is previous") << 61.0 << 0.0 << false << -1;
    QTest::addRow("short of 60 is nothing") << -59.0 << 0.0 << false << 0;
    // Vertical movement steps only when it is asked for; the next row has the same numbers with
    // the flag set.
    QTest::addRow("vertical without asking is nothing") << 0.0 << 100.0 << false << 0;
    QTest::addRow("vertical when asked, down is previous") << 0.0 << 100.0 << true << -1;
    QTest::addRow("vertical when asked, up is next") << 10.0 << -100.0 << true << +1;
}

void tst_Trackpad::swipe()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(bool, vertical);
    QFETCH(int, step);
    TrackpadPager::Swipe swipe;
    // The totals arrive in four equal events; only the crossing event steps.
    int steps = 0, total = 0;
    for (int i = 0; i < 4; ++i) {
        // With a total of 100 each event brings 25: 25 and 50 are short, 75 steps, and the fourth
        // event must return 0 although the total is still past the limit.
        const int s = swipe.add(dx / 4, dy / 4, vertical);
        if (s != 0) ++steps;
        total += s;
    }
    QCOMPARE(total, step);
    // Counting the steps as well as summing them catches a step that is taken back, since +1 and
    // -1 would add up to 0.
    QCOMPARE(steps, step == 0 ? 0 : 1);
}

void tst_Trackpad::swipeStepsOnceAndTheNextSwipeAgain()
{
    WheelCounter window;
    window.resize(300, 200);
    QList<int> pages;
    TrackpadPager pager(&window, [&](int s) { pages.append(s); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    const QPoint mid(150, 100);
    // Seven events of -30 reach -210, more than three times the distance needed, and still make
    // one step.
    send(&window, Qt::ScrollBegin, mid, {-30, 10}, 1000);
    for (int i = 0; i < 6; ++i)
        send(&window, Qt::ScrollUpdate, mid, {-30, 2}, 1010 + i * 10);
    send(&window, Qt::ScrollEnd, mid, {0, 0}, 1100);
    QCOMPARE(pages, QList<int>{+1});
    // Never swallowed: every event reached the window.
    QCOMPARE(window.wheels, 8);
    // A new begin has to clear both the old total and the mark that it has stepped: 40 + 40 is
    // enough for -1 only when counted from zero.
    send(&window, Qt::ScrollBegin, mid, {40, 0}, 2000);
    send(&window, Qt::ScrollUpdate, mid, {40, 0}, 2010);
    QCOMPARE(pages, (QList<int>{+1, -1}));
    // Momentum never pages.
    send(&window, Qt::ScrollMomentum, mid, {-200, 0}, 2100);
    QCOMPARE(pages.size(), 2);
}

void tst_Trackpad::send(QWidget *window, Qt::ScrollPhase phase, QPoint at, QPoint pixels, ulong ms)
{
    // The angle is merely a multiple of the pixels, so both deltas point the same way.
    QWheelEvent event(at, window->mapToGlobal(at), pixels, pixels * 4, Qt::NoButton, Qt::NoModifier, phase,
                      false);
    event.setTimestamp(ms);
    // Sent to the native window and not to the widget, so the event takes the route of a real one
    // through the application. The window must have been shown before, since windowHandle() is
    // null until it has a native window.
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

void tst_Trackpad::sendPhaseless(QWidget *window, QPoint at, QPoint pixels, QPoint angle, ulong ms)
{
    // Pixels and angle come separately so that a caller can leave the pixels null, which is what
    // sets a mouse wheel apart from a touchpad.
    QWheelEvent event(at, window->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    event.setTimestamp(ms);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

void tst_Trackpad::wheelNotchesNeverPageNorAreSwallowed()
{
    WheelCounter window;
    window.resize(300, 200);
    int slides = 0, pages = 0;
    TrackpadSlide slide(&window, Qt::Horizontal);
    slide.onBegan = [&] { ++slides; };
    slide.onChanged = [&](double) { ++slides; };
    // Both listeners are attached to one window, so the one round of notches shows that neither of
    // them reacts or holds an event back.
    TrackpadPager pager(&window, [&](int) { ++pages; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    // A tilted wheel's notches, quick and far: angle deltas only.
    for (int i = 0; i < 5; ++i)
        sendPhaseless(&window, {150, 100}, {}, {-120, 0}, 100 + i);
    QCOMPARE(window.wheels, 5);
    QCOMPARE(slides, 0);
    QCOMPARE(pages, 0);
    QCOMPARE(slide.tracker().state, State::idle);
}

void tst_Trackpad::claimedGestureAndItsMomentumAreSwallowed()
{
    WheelCounter window;
    window.resize(300, 200);
    QList<double> changes;
    std::optional<std::tuple<double, double, bool>> end;
    TrackpadSlide slide(&window, Qt::Horizontal);
    slide.onChanged = [&](double o) { changes.append(o); };
    // The optional stays empty until the end is reported, so a missing call is told apart from an
    // end at 0.
    slide.onEnded = [&](double o, double s, bool c) { end = std::make_tuple(o, s, c); };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    QVERIFY(slide.watching());
    const QPoint mid(150, 100);
    send(&window, Qt::ScrollBegin, mid, {3, 0}, 1000);
    QCOMPARE(window.wheels, 1); // still deciding: passed through
    send(&window, Qt::ScrollUpdate, mid, {4, 1}, 1010);
    send(&window, Qt::ScrollUpdate, mid, {10, 0}, 1020);
    send(&window, Qt::ScrollEnd, mid, {0, 0}, 1030);
    // The claiming event reports its offset through onChanged too: 3 + 4 is 7, and 10 more make
    // 17. The first 3 points alone reported nothing.
    QCOMPARE(changes, (QList<double>{7, 17}));
    QVERIFY(end);
    QCOMPARE(std::get<0>(*end), 17.0);
    QVERIFY(std::get<1>(*end) > 0);
    // Still the one event from before the claim: the two updates and the end were swallowed.
    QCOMPARE(window.wheels, 1);
    for (int i = 0; i < 4; ++i)
        send(&window, Qt::ScrollMomentum, mid, {20, 0}, 1040 + i * 10);
    QCOMPARE(window.wheels, 1);
    QCOMPARE(slide.tracker().state, State::coasting);
    // Linux sends no momentum end: the next gesture begins afresh.
    send(&window, Qt::ScrollBegin, mid, {0, 9}, 3000);
    // The new gesture is 9 points down on a horizontal slide, so it is not claimed and reaches the
    // window.
    QCOMPARE(window.wheels, 2);
}

void tst_Trackpad::gestureStartingOutsideTheAreaIsNotSeen()
{
    WheelCounter window;
    window.resize(300, 200);
    auto *area = new QWidget(&window);
    area->setGeometry(0, 0, 100, 100);
    int began = 0;
    TrackpadSlide slide(area, Qt::Horizontal);
    slide.onBegan = [&] { ++began; };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    send(&window, Qt::ScrollBegin, {250, 150}, {20, 0}, 10);
    // This point is inside the area, but the gesture began outside it, so the movement belongs to
    // something else and must not be picked up halfway.
    send(&window, Qt::ScrollUpdate, {50, 50}, {20, 0}, 20);
    QCOMPARE(began, 0);
    QCOMPARE(slide.tracker().state, State::idle);
    send(&window, Qt::ScrollBegin, {50, 50}, {20, 0}, 30);
    // 20 points in the first event are enough to claim at once, so the same delta that was ignored
    // outside now counts.
    QCOMPARE(began, 1);
    // Hidden, the bridge stops watching the application.
    area->hide();
    QVERIFY(!slide.watching());
}

void tst_Trackpad::benchRecordsOnlyWhenSwitchedOn()
{
    test::TempHome home;
    MotionMeter &meter = MotionMeter::shared();
    WheelCounter window;
    window.resize(300, 200);
    TrackpadSlide slide(&window, Qt::Vertical);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    const QPoint mid(150, 100);
    // The meter is shared by the whole process, so its counts are compared with this snapshot and
    // not with fixed numbers.
    const auto seen = meter.seen();
    send(&window, Qt::ScrollBegin, mid, {0, -8}, 10);
    QVERIFY(!meter.measuring());
    send(&window, Qt::ScrollEnd, mid, {0, -2}, 20);
    // A whole gesture with the switch off must leave every count as it was.
    QCOMPARE(meter.seen(), seen);
    Defaults::standard().setValue(QString::fromLatin1(MotionMeter::switchKey), true);
    send(&window, Qt::ScrollBegin, mid, {0, -8}, 100);
    QVERIFY(meter.measuring());
    send(&window, Qt::ScrollUpdate, mid, {0, -4}, 110);
    send(&window, Qt::ScrollEnd, mid, {0, 0}, 120);
    // Every event's phases are counted; the measurement ends 0.6 s after the lift.
    QCOMPARE(meter.seen().value(QStringLiteral("all")), seen.value(QStringLiteral("all")) + 3);
    QCOMPARE(meter.seen().value(QStringLiteral("began")), seen.value(QStringLiteral("began")) + 1);
    QCOMPARE(meter.seen().value(QStringLiteral("ended")), seen.value(QStringLiteral("ended")) + 1);
    QVERIFY(meter.measuring());
    // The measurement runs on after the lift and ends in real time. The file is read only after
    // that.
    QTRY_VERIFY(!meter.measuring());
    QFile file(MotionMeter::dir() + QStringLiteral("/motion.jsonl"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole file is parsed as one JSON object, which works because this test records a single
    // measurement; a second line would make the parse fail.
    const QJsonObject line = QJsonDocument::fromJson(file.readAll().trimmed()).object();
    QCOMPARE(line.value(QStringLiteral("label")).toString(), QStringLiteral("board"));
    // The begin and the update each move the slide, -8 and then -12. The end brings no movement
    // and adds no update.
    QCOMPARE(line.value(QStringLiteral("travel_updates")).toInt(), 2);
    QCOMPARE(line.value(QStringLiteral("travel_last")).toDouble(), -12.0);
    // The meter outlives this test, so recording is not left switched on for the ones that follow.
    Defaults::standard().setValue(QString::fromLatin1(MotionMeter::switchKey), false);
}

void tst_Trackpad::phaselessTouchpadStreamSlidesAndEndsWhenQuiet()
{
    WheelCounter window;
    window.resize(300, 200);
    int began = 0;
    QList<double> changes;
    std::optional<std::tuple<double, double, bool>> end;
    TrackpadSlide slide(&window, Qt::Horizontal);
    slide.onBegan = [&] { ++began; };
    slide.onChanged = [&](double o) { changes.append(o); };
    slide.onEnded = [&](double o, double s, bool c) { end = std::make_tuple(o, s, c); };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    const QPoint mid(150, 100);
    // Two fingers to the left, an event every 10 ms, without a phase.
    sendPhaseless(&window, mid, {-4, 0}, {-32, 0}, 5000);
    QCOMPARE(window.wheels, 1); // still deciding: passed through
    for (int i = 1; i <= 5; ++i)
        sendPhaseless(&window, mid, {-20, 1}, {-160, 8}, 5000 + 10 * i);
    QCOMPARE(began, 1);
    // The first 4 points are kept while deciding, so the first report is -4 - 20, and each event
    // adds another -20.
    QCOMPARE(changes, (QList<double>{-24, -44, -64, -84, -104}));
    QCOMPARE(window.wheels, 1);
    // Events are delivered directly and no event loop has run since, so the idle timer cannot have
    // fired yet.
    QVERIFY(!end);
    // The fingers lift: no event says so, the quiet stream does.
    QTRY_VERIFY_WITH_TIMEOUT(end.has_value(), 20000);
    QCOMPARE(std::get<0>(*end), -104.0);
    // The speed of the last tenth of a second: 80 points in 40 ms.
    QVERIFY2(std::abs(std::get<1>(*end) + 2000.0) < 1.0, qPrintable(QString::number(std::get<1>(*end))));
    // A stream that goes quiet counts as a normal lift, not as a cancel, so the slide may still
    // turn the page.
    QCOMPARE(std::get<2>(*end), false);
    QCOMPARE(began, 1);
    QCOMPARE(slide.tracker().state, State::coasting);
}

void tst_Trackpad::pauseInTheStreamEndsOneGestureAndBeginsTheNext()
{
    WheelCounter window;
    window.resize(300, 200);
    QStringList heard;
    TrackpadSlide slide(&window, Qt::Horizontal);
    slide.onBegan = [&] { heard.append(QStringLiteral("began")); };
    slide.onEnded = [&](double o, double, bool) { heard.append(QStringLiteral("ended %1").arg(o)); };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    const QPoint mid(150, 100);
    for (int i = 0; i < 3; ++i)
        sendPhaseless(&window, mid, {30, 0}, {240, 0}, 8000 + 10 * i);
    // The next event comes 200 ms after the last one, before the idle timer had its turn: the first
    // gesture ends before the second begins.
    for (int i = 0; i < 3; ++i)
        sendPhaseless(&window, mid, {-30, 0}, {-240, 0}, 8220 + 10 * i);
    // The jump from 8020 to 8220 exists only in the time stamps, so the tracker has to notice the
    // gap itself when the next event comes. The end must carry 90, the three events before the
    // gap, without the -30 that revealed it.
    QCOMPARE(heard,
             (QStringList{QStringLiteral("began"), QStringLiteral("ended 90"), QStringLiteral("began")}));
    // The second stream is followed by nothing, so its end comes from the timer and has to be
    // waited for.
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 4, 20000);
    QCOMPARE(heard.last(), QStringLiteral("ended -90"));
}

void tst_Trackpad::phaselessStreamSwipesOncePerStream()
{
    WheelCounter window;
    window.resize(300, 200);
    QList<int> pages;
    TrackpadPager pager(&window, [&](int s) { pages.append(s); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    const QPoint mid(150, 100);
    for (int i = 0; i < 8; ++i)
        sendPhaseless(&window, mid, {-25, 2}, {-200, 16}, 1000 + 10 * i);
    // The total passes 60 at the third event, -75, and goes on to -200 without another step.
    QCOMPARE(pages, QList<int>{+1});
    // Never swallowed.
    QCOMPARE(window.wheels, 8);
    // Once the stream has gone quiet, the next one is a new swipe.
    QTRY_VERIFY_WITH_TIMEOUT(pager.swipe() == TrackpadPager::Swipe{}, 20000);
    // 25, 50 and 75 cross the limit on the third event. Had the -200 of the old stream been kept,
    // these 100 points could not have led to the previous page.
    for (int i = 0; i < 4; ++i)
        sendPhaseless(&window, mid, {25, 0}, {200, 0}, 3000 + 10 * i);
    QCOMPARE(pages, (QList<int>{+1, -1}));
}

QTEST_MAIN(tst_Trackpad)
#include "tst_Trackpad.moc"
