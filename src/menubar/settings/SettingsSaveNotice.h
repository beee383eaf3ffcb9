#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace tessel::calendar {
class Notice;
}

namespace tessel::menubar {

class ChangePlace;

// Says in a notice, as a refused event save is said, that the settings could not be saved ("The disk
// is full: your settings were not saved."). Each change a person makes while the standard settings
// suite cannot be written is said at the foot of the window it was made in (the calendar window and
// its sheets, the Settings window, the tray panel), every time, in the notice that window draws: the
// calendar window's own, in a row at its foot (a sheet of it that draws the window's notices says it
// there instead), or the Settings window's and the panel's own; these three carry this sentence alone.
// A retry of the same changes says nothing, and a write that went through ends it. The frames the
// windows keep in the settings are no change the person made, even when their key press opened the
// window.
//
// A failure of changes nobody made there (a launch at login, with the tray icon alone) is said once
// for a run of failures, in the window the person is in, or held until a window that draws a notice
// (the tray panel included) is on screen, and said there if the settings are still not saved by
// then; a later write that went through drops it.
//
// One instance for the process, made by `install` on the main thread at launch and never released;
// installing again changes nothing. It watches windows being shown only while a sentence is held.
class SettingsSaveNotice : public QObject
{
    Q_OBJECT
public:
    static void install();

    // The notice `window` draws at its foot (the calendar window's `saveNotice`; else that of a toast
    // whose host shows, when one does); null when it draws none.
    [[nodiscard]] static calendar::Notice *noticeOf(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SettingsSaveNotice();
    void changed(const QString &key);
    void failed(const QString &sentence, const QStringList &keys, bool runBegan);
    // Says the held sentence when a window that draws the notice is on screen and the settings are
    // still not saved; drops it once they are.
    void sayWhenSeen();
    void stopWatching();
    // Where a held sentence is said: the window the person is in, else any that draws a notice.
    [[nodiscard]] static QWidget *windowOnScreen();
    [[nodiscard]] static bool onScreen(const QWidget *window);

    ChangePlace *m_place = nullptr;
    // The window each key was last changed from by the person, until a failure tells of it.
    QHash<QString, QPointer<QWidget>> m_changedIn;
    std::optional<QString> m_held;
    bool m_watching = false;
    bool m_lookQueued = false;
};

} // namespace tessel::menubar
