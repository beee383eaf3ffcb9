#pragma once

#include "menubar/settings/SettingsTab.h"

#include <QAbstractButton>

namespace tessel::menubar {

// One button of the settings window's tab bar: the tab's symbol over its title, on a soft rounded
// ground while selected. The whole rounded area takes clicks; it takes the keyboard by Tab and draws
// the focus ring then. Its tooltip names the tab and its shortcut ("General (Ctrl+1)"). It is
// checkable, so assistive technology hears which tab is selected; the root sets the check from the
// model. Main thread.
class SettingsTabButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minLabelWidth = 72;

    explicit SettingsTabButton(SettingsTab tab, QWidget *parent = nullptr);
    [[nodiscard]] SettingsTab tab() const { return m_tab; }
    // "General (Ctrl+1)".
    [[nodiscard]] static QString tooltipFor(SettingsTab tab);

    [[nodiscard]] QSize sizeHint() const override;
    // Narrower than the usual 72 when the bar is short of room, never narrower than its title.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont titleFont(bool selected) const;
    [[nodiscard]] int titleWidth() const;

    SettingsTab m_tab;
};

} // namespace tessel::menubar
