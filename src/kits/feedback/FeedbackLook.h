#pragma once

#include "platform/DynamicColor.h"

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRectF;
class QWidget;

namespace tessel {

// The composer's look in one place: its text styles as one size table over the application font, its
// colours as light/dark pairs resolved when used, and its symbols (our own SVGs under
// ":/icons/feedback/"), drawn tinted. Main thread.
namespace FeedbackLook {
enum class TextStyle { body, callout, subheadline, footnote, caption, title3, title2 };

// The style's size against the application font's, which stands for the body size.
[[nodiscard]] double scale(TextStyle style);
[[nodiscard]] QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
[[nodiscard]] QFont font(const QFont &base, TextStyle style, QFont::Weight weight = QFont::Normal);

inline constexpr DynamicColor windowBackground{0xECECEC, 0x2A2A2C};
inline constexpr DynamicColor controlBackground{0xFFFFFF, 0x1E1E20};
inline constexpr DynamicColor primary{0x1D1D1F, 0xF2F2F4};
inline constexpr DynamicColor secondary{0x6E6E73, 0xA1A1A6};
inline constexpr DynamicColor orange{0xE8850C, 0xFF9F0A};

// The program's own light or dark choice ("appearance": "light", "dark", else the desktop's), as
// its other windows apply it.
inline constexpr const char *appearanceKey = "appearance";
[[nodiscard]] bool dark();
[[nodiscard]] QColor resolve(const DynamicColor &colour);
[[nodiscard]] QColor withAlpha(QColor colour, double opacity);
// The hub's accent, or the palette's highlight when the host set none.
[[nodiscard]] QColor accent();
// Text and symbols drawn on the accent.
[[nodiscard]] QColor accentInk();

// ":/icons/feedback/<name>.svg".
[[nodiscard]] QString symbolPath(const QString &name);
// Draws the symbol `size` square, centred in `box`, in `tint`.
void drawSymbol(QPainter &painter, const QString &name, const QRectF &box, double size, const QColor &tint);

// Sets the widget's text colour (window text and text roles).
void setInk(QWidget *widget, const QColor &ink);
} // namespace FeedbackLook

} // namespace tessel
