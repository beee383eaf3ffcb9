#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QTabWidget;

namespace tessel::menubar {

enum class SettingsTab { general, appearance, events, alerts, calendars, weather, updates, about };

namespace SettingsTabs {
[[nodiscard]] QString title(SettingsTab tab);
} // namespace SettingsTabs

// The settings window's process-wide owner: builds the window once and shows it on a tab.
// Minimal for now: the window holds the General page's presence picker, the Alerts page (under the
// sign-in and turn-on cards) and the About page; the other pages come with the settings window.
class SettingsWindow : public QObject
{
    Q_OBJECT
public:
    static SettingsWindow &shared();

    // Selects the tab when one is given (a tab without a page keeps the current one), builds the
    // window once (760 by 680, at least 680 by 520), titles it, counts "settings.open", fronts it and
    // updates the presence.
    void show(std::optional<SettingsTab> tab = std::nullopt);
    [[nodiscard]] QWidget *window() const { return m_window; }
    [[nodiscard]] std::optional<SettingsTab> currentTab() const;

private:
    SettingsWindow() = default;
    void build();

    QPointer<QWidget> m_window;
    QTabWidget *m_tabs = nullptr;
};

} // namespace tessel::menubar
