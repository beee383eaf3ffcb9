/*
 * Keeps one global key chord in step with the stored shortcut choice and turns its presses into
 * toggles of the quick-entry window. Applying a changed choice releases the old chord, tries to
 * grab the new one and stores the outcome as text, which the window's content reads to decide
 * whether to show the keys.
 */
#include "menubar/quickentry/QuickEntryHotkey.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/quickentry/QuickEntry.h"
#include "menubar/quickentry/TesselQuickEntryModel.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SystemLog.h"

namespace tessel::menubar {

namespace {
constexpr quint32 hotkeySpace = 0x20;
constexpr quint32 hotkeyN = 0x6e;
} // namespace

QuickEntryHotkey &QuickEntryHotkey::shared()
{
    static QuickEntryHotkey hotkey;
    return hotkey;
}

QuickEntryHotkey::QuickEntryHotkey()
{
    connect(&GlobalKeyGrab::shared(), &GlobalKeyGrab::pressed, this, &QuickEntryHotkey::pressed);
}

std::optional<GlobalKeyGrab::Chord> QuickEntryHotkey::combo(const QString &choice)
{
    // The stored names don't mirror the keys: "opt-cmd-n" gives Ctrl+Alt+N, and "cmd" adds Shift
    // only in "ctrl-opt-cmd-space".
    const quint16 ctrlAlt = GlobalKeyGrab::control | GlobalKeyGrab::alt;
    if (choice == QLatin1String("ctrl-opt-space")) return GlobalKeyGrab::Chord{hotkeySpace, ctrlAlt};
    if (choice == QLatin1String("ctrl-opt-cmd-space"))
        return GlobalKeyGrab::Chord{hotkeySpace, quint16(ctrlAlt | GlobalKeyGrab::shift)};
    if (choice == QLatin1String("opt-cmd-n")) return GlobalKeyGrab::Chord{hotkeyN, ctrlAlt};
    return std::nullopt;
}

void QuickEntryHotkey::apply()
{
    Defaults &defaults = Defaults::standard();
    const QString choice = defaults.stringOr(QString::fromLatin1(key), QString::fromLatin1(defaultChoice));
    // m_registered starts empty, so m_applied is what lets the first call through even if the
    // choice read is empty too.
    if (m_applied && choice == m_registered) return;
    m_applied = true;
    m_registered = choice;
    ++m_registrations;
    CallLog::note(QStringLiteral("QuickEntryHotkey.register ") + choice);
    // Released before the lookup, so that "off" or an unknown text, which returns early below,
    // also gives up the previous chord.
    GlobalKeyGrab::shared().release();
    const QString statusKey = QString::fromLatin1(TesselQuickEntryModel::statusKey);
    const std::optional<GlobalKeyGrab::Chord> chord = combo(choice);
    if (!chord) {
        defaults.setValue(statusKey, QStringLiteral("off"));
        return;
    }
    const int result = GlobalKeyGrab::shared().grab(*chord);
    // Zero means the chord is held; another code than noX11Session is stored inside the "taken"
    // text.
    if (result == 0)
        defaults.setValue(statusKey, QStringLiteral("ready"));
    else if (result == GlobalKeyGrab::noX11Session)
        defaults.setValue(statusKey, QString::fromLatin1(unavailable));
    else
        defaults.setValue(statusKey, QStringLiteral("taken (") + QString::number(result) +
                                         QString::fromLatin1(takenTail));
    SystemLog::write(QStringLiteral("Tessel Calendar quick entry shortcut %1: %2").arg(choice).arg(result));
}

void QuickEntryHotkey::pressed()
{
    Stats::record(QStringLiteral("quickentry.hotkey"), Clock::now().toUTC());
    QuickEntry::shared().toggle();
}

} // namespace tessel::menubar
