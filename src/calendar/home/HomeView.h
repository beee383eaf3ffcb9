#pragma once

#include "calendar/shell/TesselCommand.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace tessel::calendar {

class CalendarStore;

// The calendar window's main view. A placeholder until the home view is built: it paints the
// window's ground with a quiet title, lays the shared notice's toast over itself and records the
// window commands it hears (and what it did for each); the settings command calls the face's
// settings hook, else notes that it would open its own settings sheet. Made by the root view over
// the window's store; main thread.
class HomeView : public QWidget
{
    Q_OBJECT
public:
    HomeView(CalendarStore &store, QWidget *parent = nullptr);

    // Points the calendar window at this view and the walkthrough at `Tour` (start-up, once).
    static void install();

    [[nodiscard]] QList<TesselCommand> heard() const { return m_heard; }
    [[nodiscard]] int ownSettingsSheets() const { return m_ownSettings; }
    [[nodiscard]] CalendarStore &store() const { return m_store; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void hear(TesselCommand command);

    CalendarStore &m_store;
    QList<TesselCommand> m_heard;
    int m_ownSettings = 0;
};

} // namespace tessel::calendar
