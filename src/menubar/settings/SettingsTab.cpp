/*
 * Maps each settings tab to its title, symbol name and place in the bar. The list in all() is the
 * single order the lookups rely on: position() counts within it, and fromTitle() walks it
 * comparing against title(). A tab missing from that list could be neither numbered nor found by
 * its text.
 */
#include "menubar/settings/SettingsTab.h"

namespace tessel::menubar::SettingsTabs {

const QList<SettingsTab> &all()
{
    // Built on the first call and kept, so the returned reference does not dangle between calls.
    static const QList<SettingsTab> tabs{SettingsTab::general, SettingsTab::appearance, SettingsTab::events,
                                         SettingsTab::alerts,  SettingsTab::calendars,  SettingsTab::weather,
                                         SettingsTab::updates, SettingsTab::about};
    return tabs;
}

QString title(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("General");
    case SettingsTab::appearance:
        return QStringLiteral("Appearance");
    case SettingsTab::events:
        return QStringLiteral("Events");
    case SettingsTab::alerts:
        return QStringLiteral("Alerts");
    case SettingsTab::calendars:
        return QStringLiteral("Calendars");
    case SettingsTab::weather:
        return QStringLiteral("Weather");
    case SettingsTab::updates:
        return QStringLiteral("Updates");
    case SettingsTab::about:
        return QStringLiteral("About");
    }
    // Reached only by a value outside the enumerators, which gets an empty title.
    return {};
}

QString symbol(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("gearshape");
    case SettingsTab::appearance:
        return QStringLiteral("paintpalette");
    case SettingsTab::events:
        return QStringLiteral("list.bullet.rectangle");
    case SettingsTab::alerts:
        return QStringLiteral("bell.badge");
    case SettingsTab::calendars:
        return QStringLiteral("calendar");
    case SettingsTab::weather:
        return QStringLiteral("cloud.sun");
    case SettingsTab::updates:
        return QStringLiteral("arrow.down.circle");
    case SettingsTab::about:
        return QStringLiteral("info.circle");
    }
    return {};
}

std::optional<SettingsTab> fromTitle(const QString &text)
{
    // The first match wins, so two tabs must not share a title.
    for (SettingsTab tab : all())
        if (title(tab) == text) return tab;
    return std::nullopt;
}

int position(SettingsTab tab)
{
    // indexOf counts from 0, so events at index 2 gives 3; a value not in the list gives -1 and
    // therefore 0.
    return int(all().indexOf(tab)) + 1;
}

} // namespace tessel::menubar::SettingsTabs
