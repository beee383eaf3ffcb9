#pragma once

#include "calendar/paging/TouchpadStream.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace tessel::calendar {

// What the trackpad bridges share: they watch the application's wheel events exactly while their area
// is in a shown window (wheel events are read at the window, so each is seen once, before widgets get
// it), give touchpad scrolling that comes without phases the phases of a gesture (TouchpadStream, with
// the idle timer that ends it), and hand each event to `wheel` with the top-level widget it reached.
// Main thread.
class TrackpadWatch : public QObject
{
    Q_OBJECT
public:
    ~TrackpadWatch() override;
    // Whether the application's wheel events are watched now.
    [[nodiscard]] bool watching() const { return m_watching; }

protected:
    TrackpadWatch(QWidget *area, QObject *parent);
    // One wheel event, with its phases, that reached `window`; true swallows it.
    virtual bool wheel(const TrackpadWheel &wheel, QWidget *window) = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QWidget> m_area;

private:
    void follow();
    // The phaseless stream went quiet: its gesture ends.
    void streamIdle();

    bool m_watching = false;
    TouchpadStream m_stream;
    QTimer m_idle;
    QPointer<QWidget> m_streamWindow;
};

} // namespace tessel::calendar
