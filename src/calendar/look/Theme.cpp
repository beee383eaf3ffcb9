#include "calendar/look/Theme.h"

#include "calendar/look/TesselTheme.h"
#include "platform/Platform.h"

#include <QGuiApplication>

namespace tessel::calendar::Theme {

DynamicColor ground()
{
    return TesselTheme::colors().ground;
}
DynamicColor card()
{
    return TesselTheme::colors().card;
}
DynamicColor raised()
{
    return TesselTheme::colors().raised;
}
DynamicColor ink()
{
    return TesselTheme::colors().ink;
}
DynamicColor ink2()
{
    return TesselTheme::colors().ink2;
}
DynamicColor muted()
{
    return TesselTheme::colors().muted;
}
DynamicColor line()
{
    return TesselTheme::colors().line;
}
DynamicColor accent()
{
    return TesselTheme::colors().accent;
}
DynamicColor accentSoft()
{
    return TesselTheme::colors().accentSoft;
}
DynamicColor accentInk()
{
    return TesselTheme::colors().accentInk;
}
DynamicColor onAccent()
{
    return TesselTheme::colors().onAccent;
}
DynamicColor now()
{
    return TesselTheme::colors().now;
}
DynamicColor heat1()
{
    return TesselTheme::colors().heat1;
}
DynamicColor heat2()
{
    return TesselTheme::colors().heat2;
}
DynamicColor heat3()
{
    return TesselTheme::colors().heat3;
}
DynamicColor heat4()
{
    return TesselTheme::colors().heat4;
}

DynamicColor today()
{
    return Platform::dynamic(0x0A64CF, 0x0A64CF);
}

DynamicColor todayInk()
{
    return Platform::dynamic(0x0A64CF, 0x5AA8FF);
}

DynamicColor ok()
{
    return Platform::dynamic(0x2E6B4F, 0x4E9E7A);
}

QFont display(qreal pointSize)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Bold);
    return font;
}

QFont label()
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace tessel::calendar::Theme
