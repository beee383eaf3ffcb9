/*
 * Shows one theme as a clickable tile: a swatch above, a caption with the theme's blurb below, and
 * a check mark when it is the chosen one. The swatch is a child widget that paints itself, while
 * paintEvent draws the ground, border, focus line, caption and mark. sizeHint() and captionRect()
 * add up the same constants, so they must change together. Clicking reports the theme's id and
 * leaves the selection as it was.
 */
#include "menubar/settings/ThemePick.h"

#include "calendar/look/ThemeSwatch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace tessel::menubar {

namespace {
constexpr int themePickPadding = 8;
constexpr int themePickSpacing = 8;
constexpr int themePickCaption = 18;
constexpr int themePickCheck = 16;
} // namespace

ThemePick::ThemePick(const calendar::TesselTheme &theme, bool selected,
                     std::function<void(const QString &)> pick, QWidget *parent)
    : QAbstractButton(parent), m_theme(theme), m_selected(selected)
{
    setObjectName(QStringLiteral("themePick"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(theme.name + QStringLiteral(" theme, ") + theme.blurb);
    // Makes the choice visible to assistive technology; the painting goes by m_selected instead.
    setCheckable(true);
    setChecked(selected);
    m_swatch = new calendar::ThemeSwatch(theme, this);
    // The tile takes the clicks, the swatch only shows the theme.
    m_swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QSize swatch = m_swatch->sizeHint();
    // A starting size for the narrowest tile; paintEvent widens the swatch once the grid has made
    // the tile wider.
    m_swatch->setGeometry(themePickPadding, themePickPadding, minimumWidth - 2 * themePickPadding,
                          swatch.height());
    // A checkable button has already toggled when clicked arrives, so the handler first puts the
    // check back to m_selected and then reports the id.
    connect(this, &QAbstractButton::clicked, this, [this, pick] {
        // A second click on the chosen theme picks it again; the tile stays checked either way.
        setChecked(m_selected);
        if (pick) pick(m_theme.id);
    });
}

QSize ThemePick::sizeHint() const
{
    // The height is 8 + 8 + 8 + 18 = 42 plus the swatch's own.
    return {minimumWidth,
            2 * themePickPadding + m_swatch->sizeHint().height() + themePickSpacing + themePickCaption};
}

QSize ThemePick::minimumSizeHint() const
{
    return sizeHint();
}

QRectF ThemePick::captionRect() const
{
    // The caption begins 16 below the swatch's height and is 18 high, which leaves the bottom
    // padding of 8 free.
    const qreal top = themePickPadding + m_swatch->sizeHint().height() + themePickSpacing;
    return {qreal(themePickPadding), top, qreal(width() - 2 * themePickPadding), qreal(themePickCaption)};
}

void ThemePick::paintEvent(QPaintEvent *)
{
    // The swatch spans the tile's width inside its padding.
    if (m_swatch->width() != width() - 2 * themePickPadding)
        m_swatch->setGeometry(themePickPadding, themePickPadding, width() - 2 * themePickPadding,
                              m_swatch->sizeHint().height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = m_selected ? 2.0 : 1.0;
    // The pen is centred on the path, so the outline moves in by half its width: 1 for a selected
    // tile, 0.5 otherwise. Without this the outer half of the border would be clipped.
    const QRectF tile = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QPainterPath shape;
    shape.addRoundedRect(tile, 12, 12);
    // Resolved against this tile's palette: the settings window may show a scheme of its own.
    const QPalette &scheme = palette();
    const QColor accent = Theme::resolve(Theme::Role::accent, scheme);
    QColor fill = Theme::resolve(m_selected ? Theme::Role::accentSoft : Theme::Role::raised, scheme);
    // An unselected tile lets half of what lies behind it show through.
    if (!m_selected) fill.setAlphaF(0.5);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(m_selected ? accent : Theme::resolve(Theme::Role::line, scheme), stroke));
    painter.drawPath(shape);
    // Drawn 3 inside the border, so focus stays distinct from selection and both can show at once.
    if (hasFocus()) {
        painter.setPen(QPen(accent, 1, Qt::DotLine));
        painter.drawRoundedRect(tile.adjusted(3, 3, -3, -3), 10, 10);
    }

    QRectF caption = captionRect();
    if (m_selected) {
        // Sits at the caption's right end; with 18 of height and a circle of 16, it starts 1 below
        // the caption's top.
        const QRectF check(caption.right() - themePickCheck, caption.center().y() - themePickCheck / 2.0,
                           themePickCheck, themePickCheck);
        // A filled accent circle with the check cut out in the accent's text colour.
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(check);
        QPainterPath tick;
        // The three points are offsets within the 16-wide circle, so they must be scaled along
        // with themePickCheck.
        tick.moveTo(check.left() + 4.4, check.top() + 8.4);
        tick.lineTo(check.left() + 7.0, check.top() + 11.0);
        tick.lineTo(check.left() + 11.8, check.top() + 5.4);
        painter.setPen(QPen(Theme::resolve(Theme::Role::onAccent, scheme), 1.8, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
        // Takes 16 + 6 = 22 off the caption, so the text cannot run under the mark.
        caption.setRight(check.left() - 6);
    }
    const QFont font = KitLabel::fontFor(*this, 11);
    painter.setFont(font);
    painter.setPen(Theme::resolve(Theme::Role::muted, scheme));
    // Measured after that narrowing, so the same blurb may be cut shorter on a selected tile than
    // on the others.
    const QString blurb = QFontMetricsF(font).elidedText(m_theme.blurb, Qt::ElideRight, caption.width());
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, blurb);
}

} // namespace tessel::menubar
