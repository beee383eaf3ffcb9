#pragma once

#include <QObject>

namespace tessel::menubar {

// The live work an update must not end: the sheets open in the calendar window (its `SheetHost`, shown
// or not) and the modal dialogs of either face, the updater's own ready card left out. Installed on the
// application once, it keeps their number in an atomic count, so the updater's worker thread may ask at any
// moment; and it ends every sheet when the person starts an install. Main thread, but `openCount`.
class LiveWorkWatch : public QObject
{
    Q_OBJECT
public:
    // The watch, made and installed on the application at first use (main thread).
    static LiveWorkWatch &shared();
    // Open sheets and visible modal dialogs (not the update's ready card); any thread.
    [[nodiscard]] static int openCount();
    // Counts again now (the watch does it on its own after every change).
    static void recount();
    // Runs every open sheet's dismiss action, the top one of each window first.
    static void endSheets();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LiveWorkWatch();
    void recountLater();
    bool m_pending = false;
};

} // namespace tessel::menubar
