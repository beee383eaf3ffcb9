/*
 * Times paging gestures and writes the results as files. `begin` opens a measurement and puts
 * event filters on the view's window; `frame` and `moved` then collect stamps and travel, and
 * `lifted` starts the timer that leads to `finish`, which writes one line. `m_measuring` guards
 * this path, so calls outside a measurement do nothing. Counting scroll phases in `saw` is
 * separate, with its own timer and file.
 */
#include "calendar/shell/MotionMeter.h"

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileSave.h"
#include "platform/Paths.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
// A setting that is absent counts as off.
bool motionMeterFlag(const char *key)
{
    return Defaults::standard().boolOr(QString::fromLatin1(key), false);
}

// The process's monotonic clock, in seconds since its first reading.
double motionMeterMonotonic()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

const char *const motionMeterCounterKeys[] = {"all", "phased", "began", "ended", "coast"};
} // namespace

MotionMeter &MotionMeter::shared()
{
    // Never torn down: its timers may still be pending when the process ends.
    static MotionMeter *meter = new MotionMeter;
    return *meter;
}

MotionMeter::MotionMeter()
{
    // Each key starts at 0, so the counters file lists all five even if some were never seen.
    for (const char *key : motionMeterCounterKeys)
        m_seen.insert(QString::fromLatin1(key), 0);
    m_endTimer = new QTimer(this);
    m_endTimer->setSingleShot(true);
    connect(m_endTimer, &QTimer::timeout, this, &MotionMeter::finish);
    m_countersTimer = new QTimer(this);
    m_countersTimer->setSingleShot(true);
    m_countersTimer->setInterval(countersQuietMs);
    connect(m_countersTimer, &QTimer::timeout, this, &MotionMeter::writeCounters);
    // Done last, when both timers that the bench's calls use exist.
    PagingBench::install(this);
}

bool MotionMeter::enabled()
{
    return motionMeterFlag(switchKey);
}

QString MotionMeter::dir()
{
    return Paths::stateHome() + QLatin1Char('/') + QLatin1String(Paths::appFolderName);
}

double MotionMeter::mediaTime() const
{
    return m_clock ? m_clock() : motionMeterMonotonic();
}

// Gives seconds, or 0 when the view, its screen or the refresh rate is missing; `refreshMs` turns
// that 0 into 60 Hz.
double MotionMeter::periodOf(QWidget *view) const
{
    if (m_period) return m_period(view);
    QScreen *screen = view ? view->screen() : nullptr;
    const double rate = screen ? screen->refreshRate() : 0.0;
    return rate > 0 ? 1.0 / rate : 0.0;
}

void MotionMeter::setClockForTests(std::function<double()> clock)
{
    m_clock = std::move(clock);
}

void MotionMeter::setPeriodForTests(std::function<double(QWidget *)> period)
{
    m_period = std::move(period);
}

double MotionMeter::refreshMs(double seconds)
{
    // 60 Hz gives 16.67 ms. A 360 Hz screen is held at the 1/240 s floor, 4.17 ms.
    const double period = seconds > 0 && std::isfinite(seconds) ? seconds : 1.0 / 60.0;
    // Rounded to hundredths, as the line shows it.
    return std::round(std::max(period, shortestPeriod) * 1000.0 * 100.0) / 100.0;
}

QList<double> MotionMeter::intervalsMs(const QList<double> &stamps)
{
    QList<double> intervals;
    // Starts at 1 because the first stamp has no predecessor: stamps 0, 0.01667 and 0.05 give 16.7
    // and 33.3, and fewer than two stamps give an empty list.
    for (qsizetype i = 1; i < stamps.size(); ++i)
        intervals.append(std::round((stamps.at(i) - stamps.at(i - 1)) * 1000.0 * 10.0) / 10.0);
    return intervals;
}

void MotionMeter::saw(ScrollPhases phase, ScrollPhases momentum)
{
    if (!enabled()) return;
    // An event with neither phase nor momentum adds to "all" alone, so the other counters need not
    // sum to it.
    ++m_seen[QStringLiteral("all")];
    if (phase) {
        ++m_seen[QStringLiteral("phased")];
        if (phase & ScrollPhase::began) ++m_seen[QStringLiteral("began")];
        if (phase & ScrollPhase::ended) ++m_seen[QStringLiteral("ended")];
    }
    if (momentum) ++m_seen[QStringLiteral("coast")];
    // Starting the timer again pushes the write back, so a stream of events leads to one write
    // after the last of them.
    m_countersTimer->start();
}

// The switch is read when a measurement opens, while `frame`, `moved` and `lifted` look at
// `m_measuring`. A measurement already running is therefore finished even if the switch is turned
// off meanwhile.
void MotionMeter::begin(const QString &label, QWidget *in)
{
    if (!enabled()) return;
    // Must come before the check below: the previous lift's timer would otherwise end the
    // measurement in the middle of the new swipe. The label, view and start time of the first
    // swipe are kept.
    m_endTimer->stop();
    // A swipe before the last one's finish continues its measurement.
    if (m_measuring) return;
    m_stamps.clear();
    m_travel.clear();
    m_snapped = false;
    m_view = in;
    m_label = label;
    m_startedAt = mediaTime();
    m_liftedAt = 0.0;
    m_measuring = true;
    watch(in);
}

void MotionMeter::watch(QWidget *view)
{
    // Removes the earlier filters first, so only the current view's window delivers frames.
    unwatch();
    QWidget *window = view ? view->window() : nullptr;
    if (!window) return;
    // Raster widgets get their frames as update requests posted to the top-level widget; windows
    // flushed through the platform's frame clock get them on the window itself.
    m_watched.append(window);
    // The handle is null until the widget has a native window.
    if (QWindow *handle = window->windowHandle()) m_watched.append(handle);
    for (const QPointer<QObject> &object : std::as_const(m_watched))
        object->installEventFilter(this);
}

void MotionMeter::unwatch()
{
    // The pointers clear themselves when a window is destroyed, so a window that closed during a
    // gesture is skipped.
    for (const QPointer<QObject> &object : std::as_const(m_watched))
        if (object) object->removeEventFilter(this);
    m_watched.clear();
}

bool MotionMeter::eventFilter(QObject *watched, QEvent *event)
{
    // Only observes: the base class returns false, so the window still receives its update request
    // and draws.
    if (event->type() == QEvent::UpdateRequest && m_measuring) frame();
    return QObject::eventFilter(watched, event);
}

void MotionMeter::frame()
{
    if (!m_measuring) return;
    m_stamps.append(mediaTime());
}

void MotionMeter::moved(double travel)
{
    if (!m_measuring) return;
    m_travel.append(travel);
    // Travel counts in both directions, so -60 qualifies too. The setting is read only while no
    // shot has been taken and the travel is long enough.
    if (!m_snapped && std::abs(travel) >= shotTravel && motionMeterFlag(shotsKey)) snap();
}

void MotionMeter::snap()
{
    QWidget *window = m_view ? m_view->window() : nullptr;
    if (!window) return;
    const QPixmap image = window->grab(window->rect());
    if (image.isNull()) return;
    // Set once the grab succeeds, before the file is written, so "shot" in the line means that an
    // image was taken, not that it was saved. After a failed grab the next qualifying move tries
    // again.
    m_snapped = true;
    ++m_shots;
    // The folder is not made here; a failed write is ignored.
    if (!QFileInfo(dir()).isDir()) return;
    // The image is encoded in memory first, so a failed encoding leaves no file. The second shot,
    // with the label "days", is named "mid-days-2.png".
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    if (image.save(&png, "PNG"))
        (void)FileSave::replace(dir() + QStringLiteral("/mid-%1-%2.png").arg(m_label).arg(m_shots),
                                png.data());
}

void MotionMeter::lifted(double after)
{
    if (!m_measuring) return;
    m_liftedAt = mediaTime() - m_startedAt;
    // A delay of 0.6 becomes 600 ms, and a negative one becomes 0. Frames drawn until the timer
    // fires still join the measurement, and another lift starts the wait again.
    m_endTimer->start(std::max(0, int(std::lround(after * 1000.0))));
}

void MotionMeter::finish()
{
    if (!m_measuring) return;
    // Read while `m_view` is still set. If the view has been destroyed, the pointer is null and 60
    // Hz is assumed unless a test period is set.
    const double refresh = refreshMs(periodOf(m_view));
    m_measuring = false;
    unwatch();

    const QList<double> rounded = intervalsMs(m_stamps);
    int late = 0;
    double worst = 0.0;
    // Lateness and the worst interval use the unrounded values. At 60 Hz the limit is 1.5 * 16.67,
    // about 25 ms, so 24 ms passes and 33.3 ms is late.
    for (qsizetype i = 1; i < m_stamps.size(); ++i) {
        const double ms = (m_stamps.at(i) - m_stamps.at(i - 1)) * 1000.0;
        if (ms > lateFactor * refresh) ++late;
        worst = std::max(worst, ms);
    }
    QJsonArray intervals;
    for (double ms : rounded)
        intervals.append(ms);
    // The label picks which plain mode is reported: "days" reads the grid's setting, other labels
    // the pager's.
    const QString plainKey =
        QString::fromLatin1(m_label == QLatin1String("days") ? gridPlainKey : pagerPlainKey);
    // "seconds" runs up to this point and so includes the wait after the lift, while "lift_s"
    // stops at the last lift.
    const QJsonObject line{
        {QStringLiteral("label"), m_label},
        {QStringLiteral("at"), Clock::now().toUTC().toString(Qt::ISODate)},
        {QStringLiteral("seconds"), mediaTime() - m_startedAt},
        {QStringLiteral("lift_s"), m_liftedAt},
        {QStringLiteral("refresh_ms"), refresh},
        {QStringLiteral("frames"), int(m_stamps.size())},
        {QStringLiteral("late"), late},
        {QStringLiteral("worst_ms"), worst},
        {QStringLiteral("intervals_ms"), intervals},
        {QStringLiteral("travel_updates"), int(m_travel.size())},
        {QStringLiteral("travel_last"), m_travel.isEmpty() ? 0.0 : m_travel.last()},
        {QStringLiteral("shot"), m_snapped},
        {QStringLiteral("plain"), Defaults::standard().boolOr(plainKey, false)},
    };
    m_view = nullptr;
    (void)FileSave::append(dir() + QLatin1Char('/') + QLatin1String(linesFile),
                           QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

void MotionMeter::writeCounters()
{
    // The counts are totals since the process started, so the file is replaced as a whole rather
    // than appended to.
    QJsonObject counters;
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it)
        counters.insert(it.key(), it.value());
    (void)FileSave::replace(dir() + QLatin1Char('/') + QLatin1String(countersFile),
                            QJsonDocument(counters).toJson(QJsonDocument::Compact));
}

} // namespace tessel::calendar
