/*
 * Pure functions that turn a stored number, a migration mark, a window count or a process age into
 * answers on where the application appears; they keep no state.
 */
#include "menubar/presence/PresenceRules.h"

namespace tessel::menubar {

QString PresenceChoices::title(PresenceChoice choice)
{
    return choice == PresenceChoice::dockOnly ? QStringLiteral("Dock only") : QStringLiteral("Menu bar");
}

bool PresenceChoices::showsMenuBar(PresenceChoice choice)
{
    return choice == PresenceChoice::menuBar;
}

bool PresenceChoices::showsDock(PresenceChoice choice)
{
    return choice == PresenceChoice::dockOnly;
}

std::optional<PresenceChoice> PresenceChoices::fromTag(qint64 raw)
{
    if (raw == 0) return PresenceChoice::menuBar;
    if (raw == 1) return PresenceChoice::dockOnly;
    return std::nullopt;
}

PresenceRules::Resolved PresenceRules::resolve(std::optional<qint64> stored, bool migrated)
{
    // Without the mark a stored 1 still gives menuBar and asks for the mark to be written; with
    // the mark the same 1 gives dockOnly.
    const bool dock = migrated && stored && *stored == 1;
    return {dock ? PresenceChoice::dockOnly : PresenceChoice::menuBar, !migrated};
}

bool PresenceRules::wantsRegular(PresenceChoice choice, int visibleWindows)
{
    return choice == PresenceChoice::dockOnly || visibleWindows > 0;
}

bool PresenceRules::acceptsReopen(double processAge, bool isActive)
{
    // The limit itself counts as over: an age of 30.0 is accepted, 29.9 only when active.
    return processAge >= loginRaceSeconds || isActive;
}

} // namespace tessel::menubar
