#include "menubar/settings/AppearanceSettings.h"

namespace tessel::menubar {

AppearanceSettings::AppearanceSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AppearanceSettings"));
}

} // namespace tessel::menubar
