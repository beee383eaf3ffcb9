#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace tessel::menubar {

// The menu bar face's palettes and display type. Minimal for now: the alert palette, colour
// texts and the display face that the alert card and banner draw with; the face's light and dark
// tokens join when the panel is built. Main thread (fonts need the application object).
class Theme
{
public:
    // The alert palette: fixed opaque sRGB colours, made once and kept for the process.
    struct Alert
    {
        static const QColor &groundTop(); // #241F17
        static const QColor &ground();    // #121110
        static const QColor &ink();       // #F4EFE6
        static const QColor &ink2();      // #C9C2B4
        static const QColor &gold();      // #C9A468
        static const QColor &goldHover(); // #D8B77B
        static const QColor &onGold();    // #141005
        static const QColor &keys();      // #B9B1A2
    };

    // "#RRGGBB" or "#RGB" (leading and trailing "#" and spaces ignored) as an opaque colour;
    // anything else gives the fallback.
    [[nodiscard]] static QColor hex(const QString &text, const QColor &fallback = Alert::gold());
    // The display face registered from resources/fonts, at a size in points (logical pixels).
    [[nodiscard]] static QFont display(qreal size);
    // Registers the display faces once; later calls do nothing.
    static void registerFonts();
};

// A colour from a 24-bit 0xRRGGBB value.
[[nodiscard]] QColor hex24(quint32 rgb, qreal alpha = 1.0);

} // namespace tessel::menubar
