#pragma once

#include "calendar/grids/GridMarks.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tessel::calendar {

class SlideBox;

// The line at the present moment over the week and day grid's page: in the "week" style a faint
// line across every day, the time in the gutter and a dot and bar over today's column; in any other
// style the dot and bar alone; nothing when today is not on the page. It takes no clicks, fades out
// while the pages slide (gone from half a page on) and redraws at the start of every minute from a
// single-shot timer armed for the next minute: only the strips it was drawn in and is drawn in now, so
// the blocks and hour lines under the rest of the page are not painted again. Owned by the grid's
// hour area; main thread.
class GridNowLine : public QWidget
{
    Q_OBJECT
public:
    GridNowLine(SlideBox &box, QWidget *parent = nullptr);

    void setPage(const QList<QDate> &days, double columnWidth, double hourH, bool weekStyle, double gutter,
                 double pageWidth);
    // Where the line stands now; shown is false without today on the page.
    [[nodiscard]] GridMarks::NowLine geometry() const;
    // The opacity the line is drawn at for the present slide offset.
    [[nodiscard]] double opacity() const;
    // How many times the minute timer fired.
    [[nodiscard]] int minutes() const { return m_minutes; }
    // The minute timer's work: redraws the line where it stands now and arms the next minute (tests
    // move the clock and call it).
    void minuteBeat();

signals:
    // A new minute began (the grid refreshes the labels that depend on the present moment).
    void minuteStarted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void armMinute();
    // The slide moved: the line is drawn again where it stands, when its opacity changed.
    void followSlide();
    [[nodiscard]] QRect drawnRect() const;
    [[nodiscard]] static QRect drawnRect(const GridMarks::NowLine &g);

    QPointer<SlideBox> m_box;
    QList<QDate> m_days;
    double m_columnWidth = 0;
    double m_hourH = 0;
    bool m_week = true;
    double m_gutter = 0;
    double m_pageWidth = 0;
    QTimer m_minute;
    int m_minutes = 0;
    int m_drawnAlpha = -1; // the opacity of the last drawing, in 255ths
    QRect m_drawn;         // where the line was drawn since the last minute's redraw
};

} // namespace tessel::calendar
