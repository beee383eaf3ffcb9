#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class QAbstractEventDispatcher;
class QEvent;

namespace tessel {

// A watch on the main thread's event loop, for tests and for people chasing a freeze. Every turn of
// the loop that takes longer than a threshold is noted as one line in a file, with what the loop was
// delivering (the event, the object it went to and that object's parent; for a timer its interval)
// and the longest delivery made inside it; so is each showing and hiding of a top-level window, each
// control the keyboard comes to (so a test can walk a window by its keys and know where it is), and the
// first paint of each class of widget (so a bench can tell when the first event block was drawn). A turn is
// one delivery the loop makes itself, with everything it runs; a nested event loop (a modal dialog) ends the
// turn that started it and its own deliveries are turns of their own.
//
// A turn's duration is the main thread's own time in it: running, or waiting on something (a lock, a
// process, the disk, the X server). The time it stood ready while the machine's processors ran other
// programs is not the program's doing: the kernel counts it for the thread, and the line gives it apart.
//
// Off unless the environment names the file ("TESSEL_STALL_LOG"); "TESSEL_STALL_MS" sets the threshold
// (50 ms unless given). Lines begin with the monotonic clock's milliseconds (CLOCK_MONOTONIC, as other
// processes read it), so a test can tell what came after what:
//   <ms> turn <duration ms> <event> to <class> "<name>" in <parent class>[, longest inside: ...]
//        [; and <ms> ready for a processor]
//   <ms> shown <class of the window, or of its widget> "<name>" "<title>"   ("hidden" when it goes)
//   <ms> focus <class> "<name>" "<spoken name, or a button's title>" at <x>,<y> <width>x<height>
//   <ms> painted <class>                                     (the first paint of a widget of that class)
// Made once at launch by the application object, which hands it every delivery of the main thread;
// used on the main thread only. It may go before the objects it listens to (the application object
// drops it before its base deletes the windows still open): what it connected goes with it.
class StallWatch
{
public:
    static constexpr const char *logVariable = "TESSEL_STALL_LOG";
    static constexpr const char *thresholdVariable = "TESSEL_STALL_MS";
    static constexpr int defaultThresholdMs = 50;

    // The watch the environment asks for, or none.
    [[nodiscard]] static std::unique_ptr<StallWatch> fromEnvironment();
    StallWatch(const QString &path, int thresholdMs);
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;
    ~StallWatch();

    // Listens for the dispatcher's waits, which tell a nested event loop from the main one.
    void attach(QAbstractEventDispatcher *dispatcher);
    // Around each delivery on the main thread. `leave` does not touch the receiver, which the
    // delivery may have deleted.
    void enter(QObject *receiver, QEvent *event);
    void leave();

    [[nodiscard]] int thresholdMs() const { return m_thresholdMs; }
    [[nodiscard]] bool isOpen() const { return m_file.isOpen(); }
    // The monotonic clock in milliseconds, as the lines give it.
    [[nodiscard]] static double monotonicMs();

private:
    // What one delivery was, taken when it began.
    struct Delivery
    {
        int type = 0;
        const char *className = nullptr;
        const char *parentClassName = nullptr;
        QString name;
        int timerId = 0;
        int interval = -1; // a QTimer's
    };
    [[nodiscard]] static Delivery describe(QObject *receiver, QEvent *event);
    [[nodiscard]] static QByteArray text(const Delivery &delivery);
    void aboutToBlock();
    void closeTurn(bool nestedLoop);
    void noteShown(QObject *receiver, QEvent *event);
    void noteFocus(QObject *receiver);
    void write(const QByteArray &line);
    // How long the main thread has stood ready without a processor, in nanoseconds (0 when the
    // kernel does not say).
    [[nodiscard]] qint64 readyNs() const;

    // The receiver of every connection the watch makes: gone with the watch, so no window that outlives
    // it calls back into it.
    QObject m_listener;
    QFile m_file;
    int m_schedstat = -1; // the main thread's scheduling counts, kept open
    int m_thresholdMs = defaultThresholdMs;
    QElapsedTimer m_clock;
    int m_depth = 0;     // deliveries running now
    int m_loopDepth = 0; // the depth at which the innermost running event loop delivers
    bool m_turnOpen = false;
    qint64 m_turnStartNs = 0;
    qint64 m_turnReadyNs = 0;
    Delivery m_turn;
    qint64 m_childStartNs = 0;
    Delivery m_child;
    qint64 m_longestChildNs = 0;
    Delivery m_longestChild;
    QSet<const QObject *> m_shown;       // top-level windows exposed now
    QSet<const char *> m_paintedClasses; // by their meta-object's class name
};

} // namespace tessel
