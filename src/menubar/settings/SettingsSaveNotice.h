#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace tessel::menubar {

// Says in the shared notice, as a refused event save does, that the settings could not be saved ("The
// disk is full: your settings were not saved."): once for each run of failed writes of the standard
// settings suite, not at every retry, and where the person sees it. Every window that draws the shared
// notice shows it, and so does the tray panel. A failure while none of them is on screen (a launch at
// login, with the tray icon alone) is held until one shows, and said there if the settings are still
// not saved by then; a later write that went through drops it.
//
// One instance for the process, made by `install` on the main thread at launch and never released;
// installing again changes nothing. It watches windows being shown only while a sentence is held.
class SettingsSaveNotice : public QObject
{
    Q_OBJECT
public:
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SettingsSaveNotice();
    void failed(const QString &sentence);
    // Says the held sentence when a window that draws the notice is on screen and the settings are
    // still not saved; drops it once they are.
    void sayWhenSeen();
    void stopWatching();
    [[nodiscard]] static bool noticeOnScreen();

    std::optional<QString> m_held;
    bool m_watching = false;
    bool m_lookQueued = false;
};

} // namespace tessel::menubar
