#pragma once

#include "menubar/panel/PanelModel.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace tessel::menubar {

class EventRow;
class PanelButton;

// The month layout's list of the picked day: the day's title (and today's weather), up to three
// all-day events, up to six timed events as event rows, or a sentence for an empty day, and a line
// that offers the rest in the calendar window. Part of the panel; built on each redraw from the lists
// the panel derives (PanelModel::dayEvents).
class DayAgenda : public QWidget
{
    Q_OBJECT
public:
    DayAgenda(const QDateTime &picked, const PanelModel::DayLists &lists, const QDateTime &now,
              std::function<void()> close, QWidget *parent = nullptr);

    // "1 more in Tessel Calendar".
    [[nodiscard]] static QString moreText(int more);
    [[nodiscard]] QList<EventRow *> rows() const { return m_rows; }
    [[nodiscard]] QStringList allDayTitles() const { return m_allDayTitles; }
    [[nodiscard]] QString emptyText() const { return m_empty; }
    [[nodiscard]] PanelButton *moreButton() const { return m_more; }

private:
    QList<EventRow *> m_rows;
    QStringList m_allDayTitles;
    QString m_empty;
    PanelButton *m_more = nullptr;
};

} // namespace tessel::menubar
