#pragma once

#include "menubar/settings/SettingsModel.h"
#include "menubar/settings/SettingsRoot.h"
#include "menubar/settings/SettingsTab.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace tessel::menubar {

// The one owner of the settings window, made on first use and kept for the process. Its model lives
// as long as it does, so the selected tab survives closing and reopening the window (each launch
// starts on General). The window is built at the first `show`, 760 by 680 and centred, a frame saved
// under "frame.TesselCalendarSettings" by an earlier launch replacing that; closing only hides it.
// Its title is always the selected tab's title. Main thread.
class SettingsWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *frameKey = "frame.TesselCalendarSettings";
    static constexpr int defaultWidth = 760;
    static constexpr int defaultHeight = 680;

    static SettingsWindow &shared();

    // Switches to the tab when one is given (none keeps the last one), builds the window once,
    // titles it, counts one "settings.open", shows it in front, makes it the active window and has
    // the presence apply its policy (an open settings window gives the taskbar entry).
    void show(std::optional<SettingsTab> tab = std::nullopt);
    [[nodiscard]] QWidget *window() const;
    [[nodiscard]] SettingsRoot *root() const { return m_root; }
    [[nodiscard]] SettingsModel &model() { return m_model; }
    // The selected tab.
    [[nodiscard]] std::optional<SettingsTab> currentTab() const { return m_model.tab(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SettingsWindow();
    void build();
    void fitToScreen();
    void saveFrame() const;

    SettingsModel m_model;
    QPointer<SettingsRoot> m_root;
    bool m_placed = false;
    bool m_fitPending = false; // shown, waiting for the window manager's frame
};

} // namespace tessel::menubar
