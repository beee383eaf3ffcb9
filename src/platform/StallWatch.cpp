/*
 * Times the main thread's deliveries and appends a line to the log for those that ran too long,
 * along with lines for windows, focus and first paints. `enter` and `leave` must bracket each
 * delivery in pairs, since everything rests on the nesting depth they count. A delivery made at
 * `m_loopDepth` opens a turn, the ones directly inside it compete for the longest child, and
 * deeper ones only move the count. The dispatcher's signal before it blocks raises `m_loopDepth`
 * when a nested loop runs, and `leave` lowers it again. `closeTurn` then decides whether the turn
 * is worth a line.
 */
#include "platform/StallWatch.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace tessel {

namespace {
constexpr qint64 nsPerMs = 1000000;

// One decimal in every figure: 12.34 becomes "12.3".
QByteArray stallMs(double ms)
{
    return QByteArray::number(ms, 'f', 1);
}
} // namespace

std::unique_ptr<StallWatch> StallWatch::fromEnvironment()
{
    const QString path = qEnvironmentVariable(logVariable);
    if (path.isEmpty()) return nullptr;
    bool ok = false;
    // `ok` is false when the variable is unset or not a number. That case, zero and negative
    // values all fall back to the default.
    const int threshold = qEnvironmentVariableIntValue(thresholdVariable, &ok);
    auto watch = std::make_unique<StallWatch>(path, ok && threshold > 0 ? threshold : defaultThresholdMs);
    // The constructor reports no failure, so a file that did not open shows up only here.
    if (!watch->isOpen()) {
        qWarning("stall watch: cannot write %s", qPrintable(path));
        return nullptr;
    }
    return watch;
}

StallWatch::StallWatch(const QString &path, int thresholdMs) : m_file(path), m_thresholdMs(thresholdMs)
{
    // Unbuffered: each line is one write, there at once for a reader and kept when the program dies.
    (void)m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    // Made on the main thread: "thread-self" is the main thread's own counts.
    m_schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    // Serves only for differences between two moments; the stamps in the lines come from
    // `monotonicMs`.
    m_clock.start();
    write(stallMs(monotonicMs()) + " start pid " + QByteArray::number(QCoreApplication::applicationPid()) +
          " threshold " + QByteArray::number(m_thresholdMs) + " ms");
}

StallWatch::~StallWatch()
{
    if (m_schedstat >= 0) ::close(m_schedstat);
}

// The running total since the thread began, so a turn's share is the difference of two readings.
// Any failure to read it gives 0.
qint64 StallWatch::readyNs() const
{
    // "<ns on a processor> <ns ready, waiting for one> <slices>"
    if (m_schedstat < 0) return 0;
    char buffer[96];
    // Reading at offset 0 each time gets fresh counts from the one open descriptor, with no seek.
    // One byte less than the buffer is asked for.
    const ssize_t n = ::pread(m_schedstat, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return 0;
    const QList<QByteArray> fields = QByteArray(buffer, n).trimmed().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}

// 12 s and 345,600,000 ns give 12345.6.
double StallWatch::monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

void StallWatch::attach(QAbstractEventDispatcher *dispatcher)
{
    if (!dispatcher) return;
    // Direct, so the slot runs inside the signal, while `m_depth` still tells how deep the loop
    // that is about to wait was started.
    QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, &m_listener, [this] { aboutToBlock(); },
        Qt::DirectConnection);
}

// Everything the line may need is taken before the delivery, because the receiver may be gone when
// the turn closes. The class names are pointers into static meta-object data, while the object's
// name is held as a string. The interval stays -1 unless the receiver is a `QTimer`, and `text`
// then leaves it out.
StallWatch::Delivery StallWatch::describe(QObject *receiver, QEvent *event)
{
    Delivery d;
    d.type = int(event->type());
    d.className = receiver->metaObject()->className();
    if (const QObject *parent = receiver->parent()) d.parentClassName = parent->metaObject()->className();
    d.name = receiver->objectName();
    if (event->type() == QEvent::Timer) {
        d.timerId = static_cast<QTimerEvent *>(event)->timerId();
        if (const auto *timer = qobject_cast<const QTimer *>(receiver)) d.interval = timer->interval();
    }
    return d;
}

QByteArray StallWatch::text(const Delivery &d)
{
    // The key is null for a type the enum does not name, such as an application's own: 1003 is
    // written as "event 1003".
    const char *type = QMetaEnum::fromType<QEvent::Type>().valueToKey(d.type);
    QByteArray out = type ? QByteArray(type) : "event " + QByteArray::number(d.type);
    out += " to " + QByteArray(d.className ? d.className : "?") + " \"" + d.name.toUtf8() + '"';
    if (d.parentClassName) out += " in " + QByteArray(d.parentClassName);
    if (d.interval >= 0) out += ", timer every " + QByteArray::number(d.interval) + " ms";
    return out;
}

void StallWatch::enter(QObject *receiver, QEvent *event)
{
    // With no nested loop both are 0: the delivery entered at depth 0 is the turn, one entered at
    // depth 1 is its child, and one at depth 2 is counted only within that child's time.
    if (m_depth == m_loopDepth) {
        m_turnOpen = true;
        m_turnStartNs = m_clock.nsecsElapsed();
        m_turnReadyNs = readyNs();
        m_turn = describe(receiver, event);
        m_longestChildNs = 0;
    } else if (m_turnOpen && m_depth == m_loopDepth + 1) {
        m_childStartNs = m_clock.nsecsElapsed();
        m_child = describe(receiver, event);
    }
    if (event->type() == QEvent::Expose || event->type() == QEvent::Hide) noteShown(receiver, event);
    if (event->type() == QEvent::FocusIn) noteFocus(receiver);
    if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
        const char *className = receiver->metaObject()->className();
        // The set compares addresses, not text; a class's meta-object hands out the same pointer
        // each time.
        if (!m_paintedClasses.contains(className)) {
            m_paintedClasses.insert(className);
            write(stallMs(monotonicMs()) + " painted " + QByteArray(className));
        }
    }
    ++m_depth;
}

void StallWatch::leave()
{
    // Lowered first, so the comparisons below see the same depth as the matching `enter` did.
    --m_depth;
    if (m_turnOpen && m_depth == m_loopDepth) {
        closeTurn(false);
    } else if (m_turnOpen && m_depth == m_loopDepth + 1) {
        const qint64 took = m_clock.nsecsElapsed() - m_childStartNs;
        // Strictly longer, so the first of two equal children is kept. `m_longestChild` means
        // something only while `m_longestChildNs` is above 0, as each new turn resets just the
        // time.
        if (took > m_longestChildNs) {
            m_longestChildNs = took;
            m_longestChild = m_child;
        }
    }
    // A nested event loop has returned: the delivery that ran it goes on, untimed.
    if (m_depth < m_loopDepth) m_loopDepth = m_depth;
}

void StallWatch::aboutToBlock()
{
    // At the loop's own depth this is the ordinary wait between turns. A dialog run from a
    // delivery at depth 0 blocks with `m_depth` 1 and `m_loopDepth` 0: the turn closes and
    // `m_loopDepth` becomes 1, so the dialog's deliveries open turns at depth 1. When the outer
    // delivery leaves, both return to 0.
    if (m_depth <= m_loopDepth) return;
    // A delivery runs an event loop of its own: its turn ends here, and that loop's deliveries are
    // turns of their own.
    if (m_turnOpen) closeTurn(true);
    m_loopDepth = m_depth;
}

void StallWatch::closeTurn(bool nestedLoop)
{
    m_turnOpen = false;
    const qint64 wall = m_clock.nsecsElapsed() - m_turnStartNs;
    // Waiting for a processor can only shorten the turn, so a short wall time settles it without
    // reading the kernel's counts.
    if (wall < qint64(m_thresholdMs) * nsPerMs) return;
    // The counts and the clock are read at slightly different moments, and a failed reading gives
    // 0; the clamp keeps the share between nothing and the whole turn. With a threshold of 50 ms,
    // a wall time of 80 ms with 40 ms ready leaves 40 and no line; with 20 ms ready it leaves 60
    // and is written.
    const qint64 ready = std::clamp<qint64>(readyNs() - m_turnReadyNs, 0, wall);
    const qint64 took = wall - ready;
    if (took < qint64(m_thresholdMs) * nsPerMs) return;
    QByteArray line =
        stallMs(monotonicMs()) + " turn " + stallMs(double(took) / nsPerMs) + ' ' + text(m_turn);
    if (nestedLoop) line += ", then a nested event loop";
    // The child's figure is wall time, with any wait for a processor still in it, so it can exceed
    // the turn's own.
    if (m_longestChildNs > 0)
        line += "; longest inside: " + text(m_longestChild) + ' ' +
                stallMs(double(m_longestChildNs) / nsPerMs) + " ms";
    if (ready >= nsPerMs) line += "; and " + stallMs(double(ready) / nsPerMs) + " ms ready for a processor";
    write(line);
}

void StallWatch::noteShown(QObject *receiver, QEvent *event)
{
    if (!receiver->isWindowType()) return;
    auto *window = static_cast<QWindow *>(receiver);
    if (!window->isTopLevel()) return;
    // A window reads as exposed before the event that says so is delivered; an unmapped or hidden
    // one gets an event with nothing exposed.
    const bool exposed = event->type() == QEvent::Expose && window->isExposed();
    // Only a change is written: repeated exposes of a visible window add nothing, nor does a hide
    // after an expose that already reported nothing exposed.
    if (exposed == m_shown.contains(window)) return;
    if (exposed) {
        // A window destroyed while shown leaves the set without a line. Its address must not stay,
        // or a later window allocated there would pass as already shown.
        m_shown.insert(window);
        QObject::connect(window, &QObject::destroyed, &m_listener,
                         [this, window] { m_shown.remove(window); });
    } else {
        m_shown.remove(window);
    }
    // A widget's window is named by the widget's class.
    const char *className = window->metaObject()->className();
    // The window's own class stays when no top-level widget owns it.
    for (const QWidget *widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window) className = widget->metaObject()->className();
    write(stallMs(monotonicMs()) + (exposed ? " shown " : " hidden ") + QByteArray(className) + " \"" +
          window->objectName().toUtf8() + "\" \"" + window->title().toUtf8() + '"');
}

void StallWatch::noteFocus(QObject *receiver)
{
    if (!receiver->isWidgetType()) return;
    const auto *widget = static_cast<const QWidget *>(receiver);
    // What a person reads on the control: its spoken name, else a button's title.
    QString label = widget->accessibleName();
    if (label.isEmpty())
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) label = button->text();
    // In screen coordinates, so the place can be used without knowing the window's position.
    const QRect at(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // `simplified` folds line breaks and runs of spaces in the label, which keeps the entry on one
    // line.
    write(stallMs(monotonicMs()) + " focus " + QByteArray(widget->metaObject()->className()) + " \"" +
          widget->objectName().toUtf8() + "\" \"" + label.simplified().toUtf8() + "\" at " +
          QByteArray::number(at.x()) + ',' + QByteArray::number(at.y()) + ' ' +
          QByteArray::number(at.width()) + 'x' + QByteArray::number(at.height()));
}

// Adds the line end itself; callers pass none. Does nothing when the file is not open.
void StallWatch::write(const QByteArray &line)
{
    if (m_file.isOpen()) m_file.write(line + '\n');
}

} // namespace tessel
