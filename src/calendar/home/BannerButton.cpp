/*
 * Measures and paints one banner from an occurrence and an optional note, both set at
 * construction. The size hints come from the two fonts and the fixed paddings, so neither the
 * title's nor the note's length changes them. Each paint works out the title's elision afresh from
 * the current width through titleRoom, so a resize leaves no stale text behind.
 */
#include "calendar/home/BannerButton.h"

#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
QFont bannerTitleFont(bool struck)
{
    QFont font = Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
    font.setStrikeOut(struck);
    return font;
}
QFont bannerNoteFont()
{
    return Theme::font(Theme::TextStyle::caption);
}
} // namespace

BannerButton::BannerButton(const Occurrence &occurrence, std::optional<QString> note, QWidget *parent)
    : QAbstractButton(parent), m_occurrence(occurrence), m_note(std::move(note))
{
    setObjectName(QStringLiteral("BannerButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The spoken name says "all day" where there is no note, although nothing is painted in its
    // place.
    setAccessibleName(
        QStringList{occurrence.title, m_note.value_or(QStringLiteral("all day")), occurrence.calendarTitle}
            .join(QStringLiteral(", ")));
}

QSize BannerButton::sizeHint() const
{
    // The taller of the two fonts sets the height: a line of 20 gives 20 + 16 = 36, which
    // minHeight raises to 40.
    const qreal line =
        std::max(QFontMetricsF(bannerTitleFont(false)).height(), QFontMetricsF(bannerNoteFont()).height());
    return {320, std::max(minHeight, int(std::ceil(line)) + 2 * padY)};
}

QSize BannerButton::minimumSizeHint() const
{
    return {padLeading + barWidth + 2 * spacing + spacerMin + padTrailing, sizeHint().height()};
}

qreal BannerButton::titleRoom() const
{
    // At width 320 the bar, gaps and paddings leave 278 for the title; a note 60 wide takes 68
    // with its gap, leaving 210.
    qreal room = width() - padLeading - barWidth - spacing - spacing - spacerMin - padTrailing;
    if (m_note) room -= spacing + QFontMetricsF(bannerNoteFont()).horizontalAdvance(*m_note);
    // A narrow bar or a long note can push the sum below zero, which is no usable width for
    // eliding.
    return std::max<qreal>(0, room);
}

QString BannerButton::shownTitle() const
{
    const bool struck = m_occurrence.declined || m_occurrence.canceled;
    return TextLines::elided(m_occurrence.title, bannerTitleFont(struck), titleRoom());
}

void BannerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    QColor colour = Platform::rgb(m_occurrence.colorHex);
    QColor ground = colour;
    ground.setAlphaF(tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(padLeading, padY, barWidth, height() - 2 * padY), 2, 2);

    const bool struck = m_occurrence.declined || m_occurrence.canceled;
    const qreal x = padLeading + barWidth + spacing;
    painter.setFont(bannerTitleFont(struck));
    painter.setPen(Theme::ink().resolve(pal));
    // The text is already elided to titleRoom, so the extra unit is slack for rounding.
    painter.drawText(QRectF(x, 0, titleRoom() + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
    if (m_note) {
        painter.setFont(bannerNoteFont());
        painter.setPen(Theme::ink2().resolve(pal));
        painter.drawText(QRectF(0, 0, width() - padTrailing, height()), Qt::AlignRight | Qt::AlignVCenter,
                         *m_note);
    }
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accent().resolve(pal), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the focus ring is not cut at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
}

} // namespace tessel::calendar
