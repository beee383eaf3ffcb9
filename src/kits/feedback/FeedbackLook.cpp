/*
 * Turns the composer's look into concrete Qt values at the moment of use. Fonts are a base font
 * scaled by the style's ratio, colours are light/dark pairs picked through `dark()`, and symbols
 * are SVGs rendered and then recoloured. Nothing is cached here, so a widget that keeps a font,
 * colour or palette from an earlier call must ask again after the appearance, accent or
 * application font changes.
 */
#include "kits/feedback/FeedbackLook.h"

#include "kits/feedback/FeedbackConfiguration.h"
#include "kits/feedback/FeedbackInk.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "platform/SvgImage.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace tessel::FeedbackLook {

double scale(TextStyle style)
{
    // The system's text styles in points, against a 13-point body.
    switch (style) {
    case TextStyle::body:
        return 13.0 / 13.0;
    case TextStyle::callout:
        return 12.0 / 13.0;
    case TextStyle::subheadline:
        return 11.0 / 13.0;
    case TextStyle::footnote:
        return 10.0 / 13.0;
    case TextStyle::caption:
        return 10.0 / 13.0;
    case TextStyle::title3:
        return 15.0 / 13.0;
    case TextStyle::title2:
        return 17.0 / 13.0;
    }
    return 1.0;
}

QFont font(TextStyle style, QFont::Weight weight)
{
    return font(QApplication::font(), style, weight);
}

QFont font(const QFont &base, TextStyle style, QFont::Weight weight)
{
    QFont result = base;
    // The body is never drawn below 10 points, so the smallest styles stay readable.
    const double body = std::max(base.pointSizeF(), 10.0);
    // The 10-point floor applies to the base, not the result: a 9-point base counts as 10, and
    // title2 then gives 10 × 17/13, about 13.1. A font sized in pixels reports -1 points and so
    // also counts as 10.
    result.setPointSizeF(body * scale(style));
    result.setWeight(weight);
    return result;
}

bool dark()
{
    return Appearance::shared().isDark(
        Defaults::standard().stringOr(QLatin1String(appearanceKey), QString()));
}

QColor resolve(const DynamicColor &colour)
{
    return colour.resolve(dark());
}

QColor withAlpha(QColor colour, double opacity)
{
    // Multiplies the alpha the colour already has: 0.5 with an opacity of 0.35 gives 0.175.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QColor accent()
{
    const QColor configured = FeedbackConfiguration::current().accentColor;
    return configured.isValid() ? configured : QApplication::palette().color(QPalette::Highlight);
}

QColor accentInk()
{
    return FeedbackInk::accentInk(accent());
}

QString symbolPath(const QString &name)
{
    return QStringLiteral(":/icons/feedback/") + name + QStringLiteral(".svg");
}

void drawSymbol(QPainter &painter, const QString &name, const QRectF &box, double size, const QColor &tint)
{
    QImage image = SvgImage::render(painter, symbolPath(name), size);
    if (image.isNull()) return;
    QPainter tinter(&image);
    // SourceIn keeps the image's alpha and replaces its colour, so only the SVG's shape matters,
    // not the colours drawn in it.
    tinter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tinter.fillRect(image.rect(), tint);
    tinter.end();
    painter.drawImage(QRectF(box.center().x() - size / 2, box.center().y() - size / 2, size, size), image);
}

void setInk(QWidget *widget, const QColor &ink)
{
    // Changing a copy of the current palette leaves the widget's other roles as they were.
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, ink);
    colours.setColor(QPalette::Text, ink);
    colours.setColor(QPalette::ButtonText, ink);
    widget->setPalette(colours);
}

} // namespace tessel::FeedbackLook
