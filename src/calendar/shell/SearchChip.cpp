/*
 * Draws a search scope's label with an optional count beside it, as a button that can look
 * selected. The caller passes the whole state through show(), which stores it, renews the
 * accessible name and asks for new layout and paint. Size hint and painting measure with the same
 * fonts and spacing, so they must be changed together.
 */
#include "calendar/shell/SearchChip.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromePaint.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr qreal chipSpacing = 5;

QFont chipLabelFont(bool selected)
{
    return Theme::font(Theme::TextStyle::subheadline, selected ? QFont::DemiBold : QFont::Normal);
}

QFont chipCountFont()
{
    return Theme::font(Theme::TextStyle::caption);
}
} // namespace

SearchChip::SearchChip(SearchScope scope, QWidget *parent) : QAbstractButton(parent), m_scope(scope)
{
    AccessibleRole::set(this, QAccessible::Button);
    setAccessibleName(scope.label());
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Chips share spare width between them but keep the height of their size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Takes the place of QWidget::show() for callers holding a SearchChip, and sets state without
// making the widget visible. `active` affects only the spoken name; whether a number is drawn
// depends on `count` alone.
void SearchChip::show(bool selected, std::optional<int> count, bool active)
{
    m_selected = selected;
    m_count = count;
    AccessibleRole::setSelected(this, selected);
    // The count reads as plain digits, 0 when the counts lack the scope, and "results" after any count.
    setAccessibleName(active ? QStringLiteral("%1, %2 results").arg(m_scope.label()).arg(count.value_or(0))
                             : m_scope.label());
    // The selected label is bolder and a count adds width, so the size hint may have changed as
    // well as the look.
    updateGeometry();
    update();
}

QSize SearchChip::sizeHint() const
{
    const qreal label = QFontMetricsF(chipLabelFont(m_selected)).horizontalAdvance(m_scope.label());
    const qreal count =
        m_count ? chipSpacing + FixedDigits::width(QLocale().toString(*m_count), chipCountFont()) : 0;
    // Rounds up so that fractions of text width aren't lost, then adds 8. A label of 40.3 and a
    // count of 12.1 make 57.4 with the spacing, so the hint is 58 + 8 = 66.
    return {int(std::ceil(label + count)) + 8, minHeight};
}

QSize SearchChip::minimumSizeHint() const
{
    // A least width of 0 lets a layout make the chip narrower than its text.
    return {0, minHeight};
}

void SearchChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so that it dims the background, text and focus ring alike.
    if (isDown()) painter.setOpacity(0.7);
    if (m_selected)
        ChromePaint::capsule(painter, QRectF(rect()), ChromePaint::color(Theme::accentSoft(), this));
    const QFont labelFont = chipLabelFont(m_selected);
    const QString countText = m_count ? QLocale().toString(*m_count) : QString();
    const qreal labelWidth = QFontMetricsF(labelFont).horizontalAdvance(m_scope.label());
    const qreal countWidth = m_count ? FixedDigits::width(countText, chipCountFont()) : 0;
    const qreal total = labelWidth + (m_count ? chipSpacing + countWidth : 0);
    // Centres label and count as one group. In a width of 100, a label of 40 and a count of 12
    // total 57, so the label starts at 21.5 and the count at 66.5. A chip narrower than its text
    // gets a negative start and loses both ends equally.
    const qreal x = (width() - total) / 2;
    painter.setFont(labelFont);
    painter.setPen(ChromePaint::color(m_selected ? Theme::accentInk() : Theme::ink(), this));
    painter.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_scope.label());
    if (m_count) {
        painter.setPen(ChromePaint::color(m_selected ? Theme::accentInk() : Theme::muted(), this));
        FixedDigits::draw(painter, countText, QRectF(x + labelWidth + chipSpacing, 0, countWidth, height()),
                          chipCountFont(), Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (hasFocus()) ChromePaint::focusRing(painter, QRectF(rect()), height() / 2.0, this);
}

} // namespace tessel::calendar
