#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace tessel::calendar {

class AgendaList;
class BottomBar;

// The keyboard's walk through the portrait agenda. Tab stops at the controls in sight and at those of
// the rows wholly in sight (inside the list's view and above what the bottom bar covers; such a row keeps
// its controls in its own view, as the duplicates card's list does), in the rows' order, before it
// moves on to the bar; the list itself is no stop. The rows further away are reached by scrolling the
// list with its keys (Page Up, Page Down, Home and End, pressed on a row's control, which hands them to
// the list), which brings them into sight. The list makes its rows only near
// its view, and its days grow without end: a walk through every row would never reach the bar.
// A control that takes the focus out of sight all the same (a click on a row half under the bar)
// is scrolled into sight, with its whole row where the row fits. Made by the home view with the bar; a child
// of the list; main thread.
class AgendaFocus : public QObject
{
    Q_OBJECT
public:
    // A child of the list: it goes when the list does.
    AgendaFocus(AgendaList &list, BottomBar &bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The part of the list's viewport, in its coordinates, that shows rows to the person.
    [[nodiscard]] QRect sight() const;
    void follow();
    void bringIntoSight(QWidget *control);

    QPointer<AgendaList> m_list;
    QPointer<BottomBar> m_bar;
};

} // namespace tessel::calendar
