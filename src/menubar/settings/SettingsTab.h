#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessel::menubar {

// The settings window's eight tabs, in the order of the tab bar.
enum class SettingsTab { general, appearance, events, alerts, calendars, weather, updates, about };

// A tab's title (also the window's title while it is selected), its bundled symbol and its position;
// a tab made from a title. Plain functions, any thread.
namespace SettingsTabs {
// Every tab in bar order.
[[nodiscard]] const QList<SettingsTab> &all();
// "General", "Appearance", "Events", "Alerts", "Calendars", "Weather", "Updates", "About".
[[nodiscard]] QString title(SettingsTab tab);
// The tab's identity: its title.
[[nodiscard]] inline QString id(SettingsTab tab)
{
    return title(tab);
}
// The symbol's name: "gearshape", "paintpalette", "list.bullet.rectangle", "bell.badge", "calendar",
// "cloud.sun", "arrow.down.circle", "info.circle".
[[nodiscard]] QString symbol(SettingsTab tab);
// The tab whose title is exactly `title` (case matters); none for any other text.
[[nodiscard]] std::optional<SettingsTab> fromTitle(const QString &title);
// The tab's place in the bar, counted from 1.
[[nodiscard]] int position(SettingsTab tab);
} // namespace SettingsTabs

} // namespace tessel::menubar
