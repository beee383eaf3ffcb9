#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace tessel::calendar {

class GridPaging;

// The week and day grid's mouse drag: it watches the mouse at the grid's window (before any widget
// of the grid sees it, so blocks, columns and headers keep their own clicks beside it), hands the
// drag's translation from its press to the paging, and takes the moves and the release of a drag
// that pages for itself, so no click ends it. The release speed is the pointer's over its last
// 0.1 s. Owned by the grid; main thread.
class GridDrag : public QObject
{
    Q_OBJECT
public:
    static constexpr double speedWindow = 0.1;

    GridDrag(QWidget *grid, GridPaging &paging, QObject *parent = nullptr);
    ~GridDrag() override;

    // Watches the application's mouse events while the grid is shown in a window.
    void setWatching(bool on);
    [[nodiscard]] bool watching() const { return m_watching; }

    // The speed along x over the samples of the last 0.1 s before `now` (seconds), points per second.
    struct Sample
    {
        double x = 0;
        double t = 0;
    };
    [[nodiscard]] static double releaseSpeed(const QList<Sample> &samples, double now);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_grid;
    GridPaging &m_paging;
    bool m_watching = false;
    bool m_tracking = false;
    QPointF m_pressAt;
    QList<Sample> m_samples;
};

} // namespace tessel::calendar
