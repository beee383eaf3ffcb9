#pragma once

#include "menubar/panel/DayCellPainter.h"
#include "menubar/panel/PanelModel.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace tessel::menubar {

class PanelButton;

// The timeline layout's top card: the seven days of the picked day's week (from the locale's first
// weekday) as tiles with the weekday letter, the day number and up to three dots, between a previous-
// and a next-week arrow. Today is filled, the picked day softly filled and outlined (apart from the
// focus ring). Picking a day also moves the panel's month to that day's month. Owns no data; made once
// by the panel and refreshed in place (`refresh`).
class WeekStrip : public QWidget
{
    Q_OBJECT
public:
    using Setter = std::function<void(const QDateTime &)>;
    WeekStrip(const QDateTime &picked, const PanelModel::Dots &dots, const QDateTime &now, Setter setPicked,
              Setter setMonth, QWidget *parent = nullptr);

    // Another picked day, dots or time, drawn by the same buttons.
    void refresh(const QDateTime &picked, const PanelModel::Dots &dots, const QDateTime &now);

    [[nodiscard]] QList<PanelButton *> cells() const { return m_cells; }
    [[nodiscard]] QList<QDateTime> cellDays() const { return m_days; }
    [[nodiscard]] PanelButton *previousButton() const { return m_previous; }
    [[nodiscard]] PanelButton *nextButton() const { return m_next; }
    // The dots a tile shows for `day`: the first three of its entry.
    [[nodiscard]] static QStringList tileDots(const PanelModel::Dots &dots, const QDateTime &day);

private:
    PanelButton *step(const QString &symbol, const QString &label, int days);
    // The tile at `index`; it draws and picks what `m_looks` and `m_days` hold there.
    PanelButton *cell(int index);

    QDateTime m_picked;
    QDateTime m_now;
    Setter m_setPicked;
    Setter m_setMonth;
    QList<PanelButton *> m_cells;
    QList<QDateTime> m_days;
    QList<DayCellPainter::Cell> m_looks;
    PanelButton *m_previous = nullptr;
    PanelButton *m_next = nullptr;
};

} // namespace tessel::menubar
