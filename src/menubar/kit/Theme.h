#pragma once

#include "platform/DynamicColor.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

class QWidget;

namespace tessel::menubar {

// The menu bar face's palette: surface and text colours that follow the calendar window's colour
// theme (so both faces change together), resolved for the light or dark appearance each time they
// are read (read them while painting); a fixed status green, the cards' corner radius, the display
// font, and a tolerant parser for the colour texts of the account feed. Static members only; the
// fonts are registered once per process. Main thread.
struct Theme
{
    // The full-screen alert's fixed dark-and-gold colours; the same in light and dark and under
    // every theme.
    struct Alert
    {
        static constexpr quint32 groundTopHex = 0x241F17;
        static constexpr quint32 groundHex = 0x121110;
        static constexpr quint32 inkHex = 0xF4EFE6;
        static constexpr quint32 ink2Hex = 0xC9C2B4;
        static constexpr quint32 goldHex = 0xC9A468;
        static constexpr quint32 goldHoverHex = 0xD8B77B;
        static constexpr quint32 onGoldHex = 0x141005;
        static constexpr quint32 keysHex = 0xB9B1A2;

        // Made once and kept for the process.
        static const QColor &groundTop();
        static const QColor &ground();
        static const QColor &ink();
        static const QColor &ink2();
        static const QColor &gold();
        static const QColor &goldHover(); // the alert's gold under the pointer
        static const QColor &onGold();
        static const QColor &keys();
    };

    // The palette's colour roles.
    enum class Role {
        ground,
        card,
        raised,
        ink,
        ink2,
        muted,
        line,
        accent,
        accentSoft,
        accentInk,
        onAccent,
        now
    };

    // A window that carries its own light or dark scheme in its palette (the settings window, whose
    // "appearance" may differ from the desktop's) marks itself with `markOwnScheme`. While a `Scheme`
    // lives, every colour read below resolves for its scheme instead of the shared appearance. The
    // face's widgets open one with themselves at the top of their paint: inside a marked window they
    // then follow its palette (`DynamicColor::resolve(palette)`), elsewhere the desktop as before.
    // Scopes nest; main thread.
    class Scheme
    {
    public:
        explicit Scheme(const QWidget &widget);
        explicit Scheme(bool dark);
        ~Scheme();
        Scheme(const Scheme &) = delete;
        Scheme &operator=(const Scheme &) = delete;

    private:
        std::optional<bool> m_previous;
    };
    static void markOwnScheme(QWidget &window);
    // Dark or light when the widget or one of its ancestors is marked, judged by the widget's own
    // palette; none when the widget follows the shared appearance.
    [[nodiscard]] static std::optional<bool> ownScheme(const QWidget &widget);
    // Whether colours read now resolve dark: the innermost `Scheme`, else the shared appearance.
    [[nodiscard]] static bool dark();

    // The active theme's light and dark pair of a role, and its colour against a palette.
    [[nodiscard]] static DynamicColor pair(Role role);
    [[nodiscard]] static QColor resolve(Role role, const QPalette &palette);
    // A window palette of the active theme for one scheme: ground behind, ink on it, cards as the
    // base, the accent as the highlight (which the platform style's focus frames use).
    [[nodiscard]] static QPalette windowPalette(bool dark, const QPalette &base);

    // The active calendar theme's colours for the current appearance (or the innermost `Scheme`).
    [[nodiscard]] static QColor ground();
    [[nodiscard]] static QColor card();
    [[nodiscard]] static QColor raised();
    [[nodiscard]] static QColor ink();
    [[nodiscard]] static QColor ink2();
    [[nodiscard]] static QColor muted();
    [[nodiscard]] static QColor line();
    [[nodiscard]] static QColor accent();
    [[nodiscard]] static QColor accentSoft();
    [[nodiscard]] static QColor accentInk();
    [[nodiscard]] static QColor onAccent();
    [[nodiscard]] static QColor now();
    // Today's fill in the panel's month card and week strip: 0x0A64CF light, 0x1F6FD6 dark.
    [[nodiscard]] static QColor todayFill();
    // Status green, not themed: 0x2E6B4F light, 0x4E9E7A dark.
    [[nodiscard]] static QColor ok();
    [[nodiscard]] static DynamicColor okPair();

    static constexpr qreal radius = 14.0;

    // A colour that picks the light or dark value at each read (honouring the innermost `Scheme`).
    [[nodiscard]] static DynamicColor dyn(quint32 light, quint32 dark);
    // sRGB colour of a 0xRRGGBB value.
    [[nodiscard]] static QColor color(quint32 hex24, double alpha = 1.0);

    // The colour of a text such as "#1A2B3C" or "abc": "#" and spaces trimmed at both ends, 3 or 6
    // hexadecimal digits; anything else gives the fallback (Alert::gold by default).
    [[nodiscard]] static QColor hex(const QString &text);
    [[nodiscard]] static QColor hex(const QString &text, const QColor &fallback);
    [[nodiscard]] static std::optional<quint32> parseHex(const QString &text);

    // The display face at `size` design points (one point is one logical pixel; registers the fonts
    // first); the application's default font at that size when the face is missing.
    [[nodiscard]] static QFont display(qreal size);
    // Registers "CormorantGaramond-Medium.ttf" and "-SemiBold.ttf" once; a missing file is skipped.
    static void registerFonts();
    [[nodiscard]] static bool fontsRegistered();
    // The family the registered files answer to; empty when none registered.
    [[nodiscard]] static QString displayFamily();
    // Tests: where the font files are looked up (":/fonts" by default) and a fresh start.
    static void setFontFolderForTesting(const QString &folder);
    static void resetFontsForTesting();
};

// A colour from a 24-bit 0xRRGGBB value.
[[nodiscard]] QColor hex24(quint32 rgb, qreal alpha = 1.0);

// WCAG 2.0 relative luminance and contrast ratio of 0xRRGGBB colours.
struct Contrast
{
    [[nodiscard]] static double lum(quint32 rgb);
    [[nodiscard]] static double ratio(quint32 a, quint32 b);
};

} // namespace tessel::menubar
