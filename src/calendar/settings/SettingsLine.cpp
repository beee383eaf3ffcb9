/*
 * Fills its whole one-high area with the theme's line colour, resolved against the palette at each
 * paint so that the line follows light and dark.
 */
#include "calendar/settings/SettingsLine.h"

#include "calendar/look/Theme.h"

#include <QPainter>

namespace tessel::calendar {

SettingsLine::SettingsLine(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsLine"));
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsLine::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::line().resolve(palette()));
}

} // namespace tessel::calendar
