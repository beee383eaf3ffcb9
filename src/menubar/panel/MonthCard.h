#pragma once

#include "menubar/panel/DayCellPainter.h"
#include "menubar/panel/PanelModel.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QLabel;

namespace tessel::menubar {

class PanelButton;

// The panel's month card: the month's title with previous, "Today" and next, the weekday letters and
// a six-week grid of day buttons with up to three event dots. Today is filled, the picked day softly
// filled and outlined. The card owns no data: it shows the panel's month and picked day and writes them back
// through the two setters. Made once by the panel and refreshed in place (`refresh`): its buttons stay.
class MonthCard : public QWidget
{
    Q_OBJECT
public:
    using Setter = std::function<void(const QDateTime &)>;
    MonthCard(const QDateTime &month, const QDateTime &picked, const PanelModel::Dots &dots,
              const QDateTime &now, Setter setMonth, Setter setPicked, QWidget *parent = nullptr);

    // Another month, picked day, dots or time, drawn by the same buttons.
    void refresh(const QDateTime &month, const QDateTime &picked, const PanelModel::Dots &dots,
                 const QDateTime &now);

    // "MMMM yyyy" in the default locale.
    [[nodiscard]] static QString title(const QDateTime &month);
    // The very short standalone weekday names, starting at the locale's first weekday.
    [[nodiscard]] static QStringList weekdays();
    // The start of the month `months` away from `month`.
    [[nodiscard]] static QDateTime step(const QDateTime &month, int months);

    [[nodiscard]] QList<PanelButton *> cells() const { return m_cells; }
    [[nodiscard]] QList<QDateTime> cellDays() const { return m_days; }
    [[nodiscard]] PanelButton *previousButton() const { return m_previous; }
    [[nodiscard]] PanelButton *nextButton() const { return m_next; }
    [[nodiscard]] PanelButton *todayButton() const { return m_today; }

private:
    // The cell at `index` of the grid; it draws and picks what `m_looks` and `m_days` hold there.
    PanelButton *cell(int index);

    QDateTime m_month;
    QDateTime m_picked;
    QDateTime m_now;
    Setter m_setMonth;
    Setter m_setPicked;
    QList<PanelButton *> m_cells;
    QList<QDateTime> m_days;
    QList<DayCellPainter::Cell> m_looks;
    QLabel *m_heading = nullptr;
    PanelButton *m_previous = nullptr;
    PanelButton *m_next = nullptr;
    PanelButton *m_today = nullptr;
};

} // namespace tessel::menubar
