#pragma once

#include "menubar/panel/PanelModel.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace tessel::menubar {

class PanelButton;

// The timeline layout's top card: the seven days of the picked day's week (from the locale's first
// weekday) as tiles with the weekday letter, the day number and up to three dots, between a previous-
// and a next-week arrow. Today is filled, the picked day outlined. Picking a day also moves the panel's
// month to that day's month. Owns no data; built on each redraw.
class WeekStrip : public QWidget
{
    Q_OBJECT
public:
    using Setter = std::function<void(const QDateTime &)>;
    WeekStrip(const QDateTime &picked, const PanelModel::Dots &dots, const QDateTime &now, Setter setPicked,
              Setter setMonth, QWidget *parent = nullptr);

    [[nodiscard]] QList<PanelButton *> cells() const { return m_cells; }
    [[nodiscard]] QList<QDateTime> cellDays() const { return m_days; }
    [[nodiscard]] PanelButton *previousButton() const { return m_previous; }
    [[nodiscard]] PanelButton *nextButton() const { return m_next; }
    // The dots a tile shows for `day`: the first three of its entry.
    [[nodiscard]] static QStringList tileDots(const PanelModel::Dots &dots, const QDateTime &day);

private:
    PanelButton *step(const QString &symbol, const QString &label, int days);
    PanelButton *cell(const QDateTime &day, const PanelModel::Dots &dots);

    QDateTime m_picked;
    QDateTime m_now;
    Setter m_setPicked;
    Setter m_setMonth;
    QList<PanelButton *> m_cells;
    QList<QDateTime> m_days;
    PanelButton *m_previous = nullptr;
    PanelButton *m_next = nullptr;
};

} // namespace tessel::menubar
