#include "menubar/settings/CalendarsSettings.h"

namespace tessel::menubar {

CalendarsSettings::CalendarsSettings(SettingsModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("CalendarsSettings"));
}

} // namespace tessel::menubar
