#include "calendar/settings/SettingsToggle.h"

#include "calendar/look/Theme.h"

namespace tessel::calendar {

SettingsToggle::SettingsToggle(const QString &title, bool isOn, std::function<void(bool)> setOn,
                               QWidget *parent)
    : QCheckBox(title, parent)
{
    setObjectName(QStringLiteral("settingsToggle"));
    setMinimumHeight(minimumRowHeight);
    setFont(Theme::font(Theme::TextStyle::body));
    setChecked(isOn);
    connect(this, &QCheckBox::toggled, this, [setOn](bool on) {
        if (setOn) setOn(on);
    });
}

bool SettingsToggle::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

} // namespace tessel::calendar
