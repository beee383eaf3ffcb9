#pragma once

#include "calendar/paging/PagingBench.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

namespace tessel::calendar {

// The paging frame-timing bench. While the setting "bench.motionMeter" is true, each paging gesture
// that the trackpad bridges report is timed frame by frame: from `begin` on, every update request
// that the paged view's window receives (the frames the window draws) is stamped on a monotonic
// clock, and 0.6 s after the fingers lift one JSON line of 13 keys is appended to "motion.jsonl" in
// `dir()`. A second swipe that begins before that continues the running measurement. The scroll
// phases each event carried are counted into "motion-events.json", written after a second of quiet.
// With "bench.motionShots" the first travel of 60 points or more of a measurement also writes a
// screenshot of the window, "mid-<label>-<n>.png". File errors are swallowed: the bench never stops
// a gesture. Off, every entry point returns at once and nothing is written.
//
// One process-wide instance, made on first use and installed as the bridges' bench; main thread.
class MotionMeter : public QObject, public PagingBench
{
    Q_OBJECT
public:
    static MotionMeter &shared();
    static constexpr const char *switchKey = "bench.motionMeter";
    static constexpr const char *shotsKey = "bench.motionShots";
    // Read only, for the line's "plain": the week grid's and the slide pager's plain bench modes.
    static constexpr const char *gridPlainKey = "bench.gridPlain";
    static constexpr const char *pagerPlainKey = "bench.pagerPlain";
    static constexpr const char *linesFile = "motion.jsonl";
    static constexpr const char *countersFile = "motion-events.json";
    // A frame interval longer than this many frame periods is late.
    static constexpr double lateFactor = 1.5;
    // The shortest frame period counted (1/240 s), in seconds.
    static constexpr double shortestPeriod = 1.0 / 240.0;
    // The travel (points) from which the mid-gesture screenshot is taken.
    static constexpr double shotTravel = 60.0;
    // The counters are written after this much quiet (ms).
    static constexpr int countersQuietMs = 1000;

    // Whether "bench.motionMeter" is set (read afresh).
    [[nodiscard]] static bool enabled();
    // The log folder: "tessel-calendar" in $XDG_STATE_HOME; not created here.
    [[nodiscard]] static QString dir();

    void saw(ScrollPhases phase, ScrollPhases momentum) override;
    void begin(const QString &label, QWidget *in) override;
    void moved(double travel) override;
    void lifted(double after = liftDelay) override;

    // One displayed frame of the paged window: its stamp joins the measurement. The window's update
    // requests call it; public for tests.
    void frame();

    [[nodiscard]] bool measuring() const { return m_measuring; }
    [[nodiscard]] int shots() const { return m_shots; }
    [[nodiscard]] QHash<QString, int> seen() const { return m_seen; }

    // The frame period in milliseconds for a display period of `seconds` (none or not positive:
    // 60 Hz), never shorter than 1/240 s.
    [[nodiscard]] static double refreshMs(double seconds);
    // The frame intervals of `stamps` (seconds) in milliseconds, each rounded to one decimal,
    // halves away from zero.
    [[nodiscard]] static QList<double> intervalsMs(const QList<double> &stamps);

    // Test seams: the monotonic clock in seconds, and the display period of the paged view in
    // seconds. Empty functions restore the defaults.
    void setClockForTests(std::function<double()> clock);
    void setPeriodForTests(std::function<double(QWidget *)> period);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MotionMeter();
    [[nodiscard]] double mediaTime() const;
    [[nodiscard]] double periodOf(QWidget *view) const;
    void watch(QWidget *view);
    void unwatch();
    void snap();
    void finish();
    void writeCounters();

    bool m_measuring = false;
    QList<double> m_stamps;
    QList<double> m_travel;
    QString m_label;
    double m_startedAt = 0.0;
    double m_liftedAt = 0.0;
    QPointer<QWidget> m_view;
    QList<QPointer<QObject>> m_watched;
    QTimer *m_endTimer = nullptr;
    QTimer *m_countersTimer = nullptr;
    bool m_snapped = false;
    int m_shots = 0;
    QHash<QString, int> m_seen;
    std::function<double()> m_clock;
    std::function<double(QWidget *)> m_period;
};

} // namespace tessel::calendar
