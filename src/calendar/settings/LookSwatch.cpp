/*
 * Paints a theme preview by hand inside a button. The theme and the chosen flag are fixed at
 * construction, so showing another choice takes a new swatch. Two sets of colours meet in
 * `paintEvent`: the preview tile uses the swatch's own theme, while the ground, focus ring, check
 * mark and text use the active one through `Theme`. Painting runs from the back to the front, and
 * the check mark comes before the text because it narrows the room left for it.
 */
#include "calendar/settings/LookSwatch.h"

#include "calendar/look/Theme.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace tessel::calendar {

namespace {
constexpr qreal lookSwatchPadding = 8;
constexpr qreal lookSwatchTileWidth = 38;
constexpr qreal lookSwatchTileHeight = 30;
constexpr qreal lookSwatchCheck = 16;
} // namespace

LookSwatch::LookSwatch(const TesselTheme &theme, bool selected, QWidget *parent)
    : QAbstractButton(parent), m_theme(theme), m_selected(selected)
{
    setObjectName(QStringLiteral("lookSwatch"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The name and blurb are painted, not set as button text, so assistive technology gets them
    // from here.
    setAccessibleName(theme.name + QStringLiteral(" theme, ") + theme.blurb);
    // A checkable button flips its state on a click before it emits `clicked`, which is why the
    // handler below sets the state back.
    setCheckable(true);
    setChecked(selected);
    // Shares the grid's width: may grow and shrink; never lower than its sizeHint's height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // The chosen theme stays checked whatever the click did; the owner redraws after a pick.
    connect(this, &QAbstractButton::clicked, this, [this] { setChecked(m_selected); });
}

QSize LookSwatch::sizeHint() const
{
    return {minimumWidth, minimumTileHeight};
}

void LookSwatch::paintEvent(QPaintEvent *)
{
    const QPalette &scheme = palette();
    const bool dark = DynamicColor::isDark(scheme);
    // The theme's colours come in light and dark pairs; the palette of this widget picks the side.
    const auto own = [dark](const TesselTheme::Pair &pair) {
        return Platform::rgb(dark ? pair.dark : pair.light);
    };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath back;
    back.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(back, (m_selected ? Theme::accentSoft() : Theme::raised()).resolve(scheme));
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accent().resolve(scheme), 1, Qt::DotLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }

    // Centred in the height: at 48 high the tile runs from 9 to 39, and from 8 to 46 across.
    const QRectF tile(lookSwatchPadding, (height() - lookSwatchTileHeight) / 2, lookSwatchTileWidth,
                      lookSwatchTileHeight);
    QPainterPath tileShape;
    // Half a point in, so that the 1 wide border centred on this path stays within the tile.
    tileShape.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(tileShape, own(m_theme.ground));
    painter.setPen(QPen(own(m_theme.line), 1));
    painter.drawPath(tileShape);
    // The border's pen would otherwise outline the dots too.
    painter.setPen(Qt::NoPen);
    const qreal dot = 9;
    // For the 48 high swatch the corner is at (41, 34): the now dot spans 32 to 41 across and the
    // accent dot 20 to 29, leaving a gap of 3.
    const QPointF corner(tile.right() - 5, tile.bottom() - 5);
    painter.setBrush(own(m_theme.now));
    painter.drawEllipse(QRectF(corner.x() - dot, corner.y() - dot, dot, dot));
    painter.setBrush(own(m_theme.accent));
    painter.drawEllipse(QRectF(corner.x() - 2 * dot - 3, corner.y() - dot, dot, dot));

    qreal right = width() - lookSwatchPadding;
    if (m_selected) {
        const QRectF check(right - lookSwatchCheck, (height() - lookSwatchCheck) / 2, lookSwatchCheck,
                           lookSwatchCheck);
        painter.setBrush(Theme::accent().resolve(scheme));
        painter.drawEllipse(check);
        QPainterPath tick;
        // The points are offsets within the 16 wide disc and don't scale with `lookSwatchCheck`,
        // so a change of that size needs new ones.
        tick.moveTo(check.left() + 4.4, check.top() + 8.4);
        tick.lineTo(check.left() + 7.0, check.top() + 11.0);
        tick.lineTo(check.left() + 11.8, check.top() + 5.4);
        painter.setPen(
            QPen(Theme::onAccent().resolve(scheme), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Without this the path would be closed and filled with the disc's brush.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
        // The text now ends 6 before the check. At 150 wide it runs from 56 to 120, against 142
        // when not chosen.
        right = check.left() - 6;
    }

    const qreal left = tile.right() + 10;
    const QFont nameFont = Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
    const QFont blurbFont = Theme::font(Theme::TextStyle::caption);
    const QFontMetricsF nameMetrics(nameFont), blurbMetrics(blurbFont);
    const qreal textHeight = nameMetrics.height() + 1 + blurbMetrics.height();
    // Both lines, with 1 between them, are centred as one block.
    const qreal top = (height() - textHeight) / 2;
    painter.setFont(nameFont);
    painter.setPen(Theme::ink().resolve(scheme));
    // A name too long for the room ends in an ellipsis instead of running under the check mark.
    painter.drawText(QRectF(left, top, right - left, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_theme.name, Qt::ElideRight, right - left));
    painter.setFont(blurbFont);
    painter.setPen(Theme::muted().resolve(scheme));
    painter.drawText(QRectF(left, top + nameMetrics.height() + 1, right - left, blurbMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     blurbMetrics.elidedText(m_theme.blurb, Qt::ElideRight, right - left));
}

} // namespace tessel::calendar
