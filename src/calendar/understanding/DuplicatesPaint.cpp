/*
 * Makes the fonts, tinted symbols, labels and focus ring the card's widgets draw with. Symbols and
 * rings take their colour at each call, but a label keeps the one it was given. So `label` stores
 * the role on the label as a property, and `retint` must run after the palette changes to resolve
 * it again.
 */
#include "calendar/understanding/DuplicatesPaint.h"

#include "calendar/understanding/DuplicatesLabel.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace tessel::calendar::DuplicatesPaint {

namespace {
constexpr const char *roleProperty = "duplicatesRole";

QString duplicatesSymbolPath(const QString &name)
{
    return QStringLiteral(":/icons/understanding/") + name + QStringLiteral(".svg");
}

// Sets only the text colour, so every other role keeps following the host.
void duplicatesInk(QLabel *label, const QColor &ink)
{
    QPalette palette;
    palette.setColor(QPalette::WindowText, ink);
    // Arrives at a `DuplicatesLabel` as a palette change, the one change that keeps its remembered
    // heights, so new ink measures no text again.
    label->setPalette(palette);
}
} // namespace

QFont font(qreal size, QFont::Weight weight)
{
    // Sizes are logical pixels; a point is 96/72 of them, so halves stay exact.
    QFont result = QGuiApplication::font();
    // A size of 12 becomes 9 points, and 11 becomes 8.25.
    result.setPointSizeF(size * 72.0 / 96.0);
    result.setWeight(weight);
    return result;
}

bool hasSymbol(const QString &name)
{
    return QFile::exists(duplicatesSymbolPath(name));
}

void drawSymbol(QPainter &painter, const QString &name, const QRectF &box, qreal size, const QColor &tint)
{
    QSvgRenderer renderer(duplicatesSymbolPath(name));
    if (!renderer.isValid()) return;
    qreal dpr = 1;
    if (painter.device()) dpr = std::max<qreal>(1, painter.device()->devicePixelRatioF());
    // Rounded up to whole device pixels: a size of 11 at a ratio of 1.5 gives 17.
    const int pixels = std::max(1, int(std::ceil(size * dpr)));
    // Tinted in an image of its own, because the composition below would also recolour what
    // `painter` has already drawn.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, pixels, pixels));
    // The symbol's shape in the tint: keep the drawn coverage, replace its colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), tint);
    p.end();
    image.setDevicePixelRatio(dpr);
    painter.drawImage(QRectF(box.center().x() - size / 2, box.center().y() - size / 2, size, size), image);
}

QLabel *label(const QString &text, const QFont &font, const DynamicColor &role, bool wrap, QWidget *parent)
{
    auto *made = new DuplicatesLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setText(text);
    made->setFont(font);
    made->setWordWrap(wrap);
    made->setProperty(roleProperty, QVariant::fromValue(role));
    duplicatesInk(made, role.resolve(parent ? parent->palette() : made->palette()));
    return made;
}

void retint(QWidget *root)
{
    const bool dark = DynamicColor::isDark(root->palette());
    for (QLabel *each : root->findChildren<QLabel *>()) {
        const QVariant role = each->property(roleProperty);
        // Labels made elsewhere carry no role and keep their colour.
        if (!role.isValid()) continue;
        duplicatesInk(each, role.value<DynamicColor>().resolve(dark));
    }
}

void drawFocusRing(QPainter &painter, const QRectF &box, qreal radius, const QColor &accent)
{
    QPainterPath ring;
    // The pen is 2 wide and centred on the path, so drawing 1 inside puts the ring's outer edge on
    // `box`.
    ring.addRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    painter.setPen(QPen(accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
}

} // namespace tessel::calendar::DuplicatesPaint
