#pragma once

#include "menubar/panel/PanelButton.h"

namespace tessel::menubar {

// The panel's one-line entry to typing a new event: "+ New event, in plain words", an "AI" badge and
// the quick-entry shortcut's key symbols at the right end (none when no shortcut is chosen). The
// outline turns to the accent colour under the pointer; a click anywhere runs the panel's action.
class QuickAddRow : public PanelButton
{
    Q_OBJECT
public:
    QuickAddRow(const QString &shortcut, std::function<void()> action, QWidget *parent = nullptr);
    [[nodiscard]] QString shortcut() const { return m_shortcut; }

private:
    QString m_shortcut;
};

} // namespace tessel::menubar
