#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace tessel::calendar {

// The one door through which the calendar window's shell waits: a notice's 8 or 4 seconds and the
// settings readout's 5 seconds after a background judgement. Normally a single-shot timer on the
// main thread, dropped with its context object. Tests put in a stepped timeline instead and move it
// on by hand, so no test waits for real time.
class ShellDelay
{
public:
    // Runs `work` once, `ms` from now, unless `context` is gone by then.
    static void after(int ms, QObject *context, std::function<void()> work);

    // While one lives, waits join its timeline instead of a timer; `advance` runs what fell due, in
    // due order. Main thread.
    class Timeline
    {
    public:
        Timeline();
        ~Timeline();
        Timeline(const Timeline &) = delete;
        Timeline &operator=(const Timeline &) = delete;
        void advance(int ms);
        [[nodiscard]] qint64 nowMs() const { return m_now; }
        [[nodiscard]] int pending() const;

    private:
        friend class ShellDelay;
        struct Wait
        {
            qint64 due = 0;
            qint64 order = 0;
            QPointer<QObject> context;
            std::function<void()> work;
        };
        qint64 m_now = 0;
        qint64 m_order = 0;
        QList<Wait> m_waits;
    };
};

} // namespace tessel::calendar
