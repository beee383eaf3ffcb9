#pragma once

#include "platform/GlobalKeyGrab.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tessel::menubar {

// The owner of the global quick-entry shortcut: it follows the stored choice ("quickEntry.hotkey",
// "ctrl-opt-space" when none) and takes that chord on the X server, storing the outcome under
// "quickEntry.status" ("ready", "taken (<code>): another app holds this shortcut", "off", or
// "unavailable: global shortcuts need an X11 session") and writing one system-log line per
// registration. A press counts "quickentry.hotkey" and shows or hides the quick-entry window.
// One shared object on the main thread.
class QuickEntryHotkey : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *key = "quickEntry.hotkey";
    static constexpr const char *defaultChoice = "ctrl-opt-space";
    static constexpr const char *takenTail = "): another app holds this shortcut";
    static constexpr const char *unavailable = "unavailable: global shortcuts need an X11 session";

    static QuickEntryHotkey &shared();
    // Reads the stored choice; when it differs from the last one applied, lets the old chord go and
    // takes the new one ("off", or any text outside the choices, takes none). An unchanged choice
    // does nothing, not even to the status.
    void apply();
    // The chord of a choice: Space or N with Ctrl+Alt (Ctrl+Alt+Shift for "ctrl-opt-cmd-space").
    [[nodiscard]] static std::optional<GlobalKeyGrab::Chord> combo(const QString &choice);

    [[nodiscard]] QString registered() const { return m_registered; }
    [[nodiscard]] int registrations() const { return m_registrations; }
    // What a press does (the grab's `pressed` runs it).
    void pressed();

private:
    QuickEntryHotkey();
    QString m_registered;
    bool m_applied = false;
    int m_registrations = 0;
};

} // namespace tessel::menubar
