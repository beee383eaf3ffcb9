/*
 * Copies an occurrence into a clickable row, builds its detail line once, and paints a dot and two
 * elided lines. A row does not follow later changes to the occurrence; showing them takes a new
 * row. Measuring and painting use the same two font helpers and the same one-point gap between the
 * lines, so a change to either must be made in both.
 */
#include "calendar/shell/BarResultRow.h"

#include "calendar/look/Format.h"
#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromePaint.h"
#include "platform/LocaleDates.h"
#include "platform/Platform.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr int barRowPad = 12;
constexpr int barRowDot = 8;
constexpr int barRowGap = 9;

QFont barRowTitleFont()
{
    return ChromePaint::font(14, QFont::Medium);
}
QFont barRowDetailFont()
{
    return ChromePaint::font(12.5);
}
} // namespace

BarResultRow::BarResultRow(const Occurrence &occurrence, QWidget *parent)
    : QAbstractButton(parent), m_occurrence(occurrence), m_detail(detailLine(occurrence))
{
    // The role goes in before the name, since setting the name can create the accessible
    // interface, which reads the role just once.
    AccessibleRole::set(this, QAccessible::Button);
    setAccessibleName(occurrence.title + QStringLiteral(", ") + m_detail);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString BarResultRow::detailLine(const Occurrence &occurrence)
{
    // One zone serves both the day and the time, so the two agree for an event close to midnight.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString day = LocaleDates::formatSkeleton(occurrence.start, QStringLiteral("EEEMMMd"), zone);
    if (occurrence.isAllDay) return day + QStringLiteral(", all day");
    return day + QStringLiteral(", ") + Format::clock(occurrence.start, zone);
}

QSize BarResultRow::sizeHint() const
{
    const qreal lines =
        QFontMetricsF(barRowTitleFont()).height() + 1 + QFontMetricsF(barRowDetailFont()).height();
    return {340, std::max(minHeight, int(lines) + 12)};
}

void BarResultRow::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    // The paint reads the flag, so each change of it has to ask for a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void BarResultRow::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BarResultRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At rest nothing is filled, and what lies beneath the row shows through.
    if (m_hover || isDown()) painter.fillRect(rect(), ChromePaint::color(Theme::raised(), this));
    const qreal mid = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Platform::rgb(m_occurrence.colorHex));
    painter.drawEllipse(QRectF(barRowPad, mid - barRowDot / 2.0, barRowDot, barRowDot));
    const qreal x = barRowPad + barRowDot + barRowGap;
    // In a row 340 wide the text starts at 12 + 8 + 9 = 29 and has 340 - 29 - 12 = 299 left;
    // longer text is elided to that.
    const qreal room = width() - x - barRowPad;
    const QFontMetricsF title(barRowTitleFont());
    const QFontMetricsF detail(barRowDetailFont());
    // Centres the two lines as one block: in a row 44 high with lines of 17 and 15, the top is 22
    // - 33 / 2 = 5.5.
    const qreal top = mid - (title.height() + 1 + detail.height()) / 2;
    painter.setFont(barRowTitleFont());
    painter.setPen(ChromePaint::color(Theme::ink(), this));
    painter.drawText(QRectF(x, top, room, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     TextLines::elided(m_occurrence.title, barRowTitleFont(), room));
    painter.setFont(barRowDetailFont());
    painter.setPen(ChromePaint::color(Theme::ink2(), this));
    painter.drawText(QRectF(x, top + title.height() + 1, room, detail.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, TextLines::elided(m_detail, barRowDetailFont(), room));
}

} // namespace tessel::calendar
