/*
 * Answers the calendar views' requests for colours and fonts. Themed colour roles are read from
 * TesselTheme::colors() at each call and nothing is kept here, so the answer follows whichever
 * theme is active when a view asks. The fixed colours bypass the theme through
 * Platform::dynamic(), and the fonts start as the application font, with only size and weight
 * replaced.
 */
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

// Both halves are equal, so this blue stays the same in the light and the dark look; todayInk()
// has a different second half.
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
    // Qt accepts only a point size above zero here.
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Bold);
    return font;
}

qreal size(TextStyle style)
{
    // Without a default label, a compiler that checks enum switches can report a style added
    // without a size.
    switch (style) {
    case TextStyle::largeTitle:
        return 26;
    case TextStyle::title:
        return 22;
    case TextStyle::headline:
    case TextStyle::body:
        return 14;
    case TextStyle::subheadline:
        return 13;
    case TextStyle::footnote:
        return 12;
    case TextStyle::caption:
        return 11;
    case TextStyle::title2:
        return 17;
    case TextStyle::title3:
        return 15;
    case TextStyle::caption2:
        return 10;
    }
    return 14;
}

QFont font(TextStyle style, std::optional<QFont::Weight> weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(qRound(size(style)));
    // An explicit weight wins even for headline, which otherwise differs from body by weight
    // alone, as both are 14.
    font.setWeight(weight.value_or(style == TextStyle::headline ? QFont::DemiBold : QFont::Normal));
    return font;
}

QFont display(qreal pixels, [[maybe_unused]] TextStyle relativeTo)
{
    // The person's text scale: the application font against its usual 10 points; every style, and
    // so `relativeTo`, follows it alike.
    constexpr qreal usualPointSize = 10;
    const QFont base = QGuiApplication::font();
    // pointSizeF() is -1 for a font set in pixels, which leaves the scale at 1. A 12 point
    // application font gives 1.2, so 26 pixels become 31.2 and are rounded to 31.
    const qreal scale = base.pointSizeF() > 0 ? base.pointSizeF() / usualPointSize : 1.0;
    QFont font = base;
    // The floor of 1 matters because Qt rejects a pixel size of zero or less.
    font.setPixelSize(qMax(1, qRound(pixels * scale)));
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
