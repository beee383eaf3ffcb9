#pragma once

#include "menubar/panel/PanelModel.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace tessel::menubar {

class EventRow;
class PanelButton;
class PanelDayHeader;

// The month layout's list of the picked day: the day's title (and today's weather), up to three
// all-day events, up to six timed events as event rows, or a sentence for an empty day, and a line
// that offers the rest in the calendar window. Part of the panel, over the lists it derives
// (PanelModel::dayEvents); at each refresh of the panel it takes the new lists in place (`refresh`).
class DayAgenda : public QWidget
{
    Q_OBJECT
public:
    DayAgenda(const QDateTime &picked, const PanelModel::DayLists &lists, const QDateTime &now,
              std::function<void()> close, QWidget *parent = nullptr);

    // Takes another day, new lists or a new time in place: a row whose event (by id) is still listed
    // stays, with its new texts and place; only rows that came or went are made or dropped, so a press
    // held across a refresh still clicks and the pointer keeps its row.
    void refresh(const QDateTime &picked, const PanelModel::DayLists &lists, const QDateTime &now);

    // "1 more in Tessel Calendar".
    [[nodiscard]] static QString moreText(int more);
    [[nodiscard]] QList<EventRow *> rows() const { return m_rows; }
    [[nodiscard]] QStringList allDayTitles() const { return m_allDayTitles; }
    [[nodiscard]] QString emptyText() const { return m_empty; }
    [[nodiscard]] PanelButton *moreButton() const { return m_more; }

private:
    // The panel's Join and open sequences on a row, reading its event at the click.
    void wire(EventRow *row);

    std::function<void()> m_close;
    PanelDayHeader *m_header = nullptr;
    QWidget *m_card = nullptr;
    QList<QWidget *> m_allDayRows;
    QList<EventRow *> m_rows;
    QStringList m_allDayTitles;
    QString m_empty;
    QWidget *m_emptyLabel = nullptr;
    PanelButton *m_more = nullptr;
    QString m_moreText;
};

} // namespace tessel::menubar
