#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tessel::calendar {

class HomeState;

// The wide layout's keys, claimed in the window's shortcut registry for as long as `owner` shows:
// Ctrl+N opens the sidebar's typed entry, Ctrl+Alt+S shows or hides the sidebar (closing the entry
// with it), Ctrl+Shift+R reads the calendars again and refreshes their sources, Ctrl+Left/Right and
// Left/Right step the shown period, Shift+Left/Right a day and Shift+Up/Down a week (the arrows rest
// while the entry is open, and a text field with the focus keeps them), Alt+1 shows all calendars and
// Alt+2 … Alt+9 the first eight saved sets. Main thread; dies with the owner.
class WideShortcuts : public QObject
{
    Q_OBJECT
public:
    WideShortcuts(HomeState &state, QWidget *owner);

private:
    void arrow(const QKeySequence &keys, void (*step)(HomeState &));

    HomeState &m_state;
    QPointer<QWidget> m_owner;
};

} // namespace tessel::calendar
