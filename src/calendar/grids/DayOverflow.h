#pragma once

#include "calendar/menus/TesselMenu.h"
#include "calendar/model/Occurrence.h"

#include <QList>
#include <QTimeZone>

#include <functional>

namespace tessel::calendar {

// The "+n more" of a crowded spot in a day column of the week and day grid, labelled and opening as
// the all-day row's overflow does: a menu listing the events the column does not show there, each row
// the event's start time and title, which opens that event. Its rows are made when it first opens,
// so a spot that hides thousands costs nothing until someone looks. When the column is on the page in
// view, Tab reaches it and Space, Return or Down opens it. Owned by its column; main thread.
class DayOverflow : public TesselMenu
{
    Q_OBJECT
public:
    DayOverflow(const QList<Occurrence> &hidden, const QTimeZone &zone,
                std::function<void(const Occurrence &)> onOpen, QWidget *parent = nullptr);

    // The occurrences it lists, in layout order.
    [[nodiscard]] const QList<Occurrence> &hidden() const { return m_hidden; }
    // Opens the list, as a click does.
    void open();

    // The label of `count` events left out: "+n more".
    [[nodiscard]] static QString text(int count);
    // The width a label of up to `count` events takes.
    [[nodiscard]] static double labelWidth(int count);
    // A row's text: the start time and the title.
    [[nodiscard]] static QString rowTitle(const Occurrence &occurrence,
                                          const QTimeZone &zone = QTimeZone::systemTimeZone());

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Makes the rows, once.
    void fill();

    QList<Occurrence> m_hidden;
    QTimeZone m_zone;
    std::function<void(const Occurrence &)> m_onOpen;
    bool m_filled = false;
};

} // namespace tessel::calendar
