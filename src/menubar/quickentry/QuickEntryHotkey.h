#pragma once

#include <QObject>
#include <QString>

namespace tessel::menubar {

// The owner of the global quick-entry shortcut. One shared object on the main thread.
// Minimal for now: it follows the stored choice and writes each change of registration to the call
// log; the key grab comes with quick entry.
class QuickEntryHotkey : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *key = "quickEntry.hotkey";
    static constexpr const char *defaultChoice = "ctrl-opt-space";

    static QuickEntryHotkey &shared();
    // Reads the stored choice; when it differs from the last one, drops the old shortcut and takes the
    // new one ("off" takes none). An unchanged choice does nothing.
    void apply();
    [[nodiscard]] QString registered() const { return m_registered; }
    [[nodiscard]] int registrations() const { return m_registrations; }

private:
    QuickEntryHotkey() = default;
    QString m_registered;
    bool m_applied = false;
    int m_registrations = 0;
};

} // namespace tessel::menubar
