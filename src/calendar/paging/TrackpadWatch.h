#pragma once

#include <QObject>
#include <QPointer>

class QWheelEvent;
class QWidget;

namespace tessel::calendar {

// What the trackpad bridges share: they watch the application's wheel events exactly while their area
// is in a shown window (wheel events are read at the window, so each is seen once, before widgets get
// it), and hand each one to `wheel` with the top-level widget it reached. Main thread.
class TrackpadWatch : public QObject
{
    Q_OBJECT
public:
    ~TrackpadWatch() override;
    // Whether the application's wheel events are watched now.
    [[nodiscard]] bool watching() const { return m_watching; }

protected:
    TrackpadWatch(QWidget *area, QObject *parent);
    // One wheel event that reached `window`; true swallows it.
    virtual bool wheel(const QWheelEvent &event, QWidget *window) = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QWidget> m_area;

private:
    void follow();

    bool m_watching = false;
};

} // namespace tessel::calendar
