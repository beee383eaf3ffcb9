#include "menubar/quickentry/QuickEntryHotkey.h"

#include "platform/CallLog.h"
#include "platform/Defaults.h"

namespace tessel::menubar {

QuickEntryHotkey &QuickEntryHotkey::shared()
{
    static QuickEntryHotkey hotkey;
    return hotkey;
}

void QuickEntryHotkey::apply()
{
    const QString choice =
        Defaults::standard().stringOr(QString::fromLatin1(key), QString::fromLatin1(defaultChoice));
    if (m_applied && choice == m_registered) return;
    m_applied = true;
    m_registered = choice;
    ++m_registrations;
    CallLog::note(QStringLiteral("QuickEntryHotkey.register ") + choice);
}

} // namespace tessel::menubar
