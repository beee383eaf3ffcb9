/*
 * Paints one day as a number in a capsule-sized frame with a row of dots below, and keeps its
 * accessible name in step. The day is fixed at construction, while everything that varies comes in
 * through `setLook`, which relabels the cell and asks for a repaint. `paintEvent` works from the
 * stored look alone.
 */
#include "calendar/shell/MiniDayCell.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromePaint.h"
#include "platform/Platform.h"

#include <QLocale>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr qreal cellFrameWidth = 26;
constexpr qreal cellFrameHeight = 22;
constexpr qreal cellDot = 4;
constexpr qreal cellDotGap = 2;
constexpr qreal cellLineGap = 2;
} // namespace

MiniDayCell::MiniDayCell(const QDateTime &day, QWidget *parent) : QAbstractButton(parent), m_day(day)
{
    AccessibleRole::set(this, QAccessible::Button);
    // A click or Tab does not move the keyboard focus to a cell.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(Format::fullDate(day.toLocalTime().date()));
}

QString MiniDayCell::number() const
{
    // The day is taken from the local date, so an instant stored in another zone shows the number
    // it has here.
    return QLocale().toString(m_day.toLocalTime().date().day());
}

void MiniDayCell::setLook(const Look &look)
{
    // An equal look costs no relabelling or repaint. A first look equal to the default is skipped
    // too, and the constructor's name already fits it, as it has no dots.
    if (m_look == look && !accessibleName().isEmpty()) return;
    m_look = look;
    // Verbatim: the full date, and ", has events" when the day has dots.
    QString label = Format::fullDate(m_day.toLocalTime().date());
    if (!look.dots.isEmpty()) label += QStringLiteral(", has events");
    setAccessibleName(label);
    AccessibleRole::setSelected(this, look.selected);
    update();
}

void MiniDayCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal dotsHeight = cellDot;
    // Room for the dots is always counted, so numbers line up across days with and without events.
    // The total is 22 + 2 + 4 = 28, which leaves 2.5 above and below in a cell 33 high.
    const qreal total = cellFrameHeight + cellLineGap + dotsHeight;
    const qreal top = (height() - total) / 2;
    const QRectF frame((width() - cellFrameWidth) / 2, top, cellFrameWidth, cellFrameHeight);
    // Today comes before selected, here and for the ink: a day that is both gets the filled
    // capsule and no ring. Only the bold font treats the two alike.
    if (m_look.today)
        ChromePaint::capsule(painter, frame, ChromePaint::color(Theme::today(), this));
    else if (m_look.selected)
        ChromePaint::capsule(painter, frame, QColor(), ChromePaint::color(Theme::accent(), this), 1.5);
    QColor ink;
    if (m_look.today)
        ink = Qt::white;
    else if (m_look.selected)
        ink = ChromePaint::color(Theme::accentInk(), this);
    else
        ink = ChromePaint::color(m_look.inMonth ? Theme::ink() : Theme::muted(), this);
    const QFont font = ChromePaint::font(13, m_look.today || m_look.selected ? QFont::Bold : QFont::Medium);
    painter.setPen(ink);
    FixedDigits::draw(painter, number(), frame, font, Qt::AlignCenter);
    const qsizetype count = std::min<qsizetype>(maxDots, m_look.dots.size());
    if (count > 0) {
        painter.setOpacity(m_look.inMonth ? 1.0 : 0.55);
        // Gaps lie only between dots: three take 3 × 4 + 2 × 2 = 16, and the full four take 22,
        // still within the frame's 26.
        const qreal width = count * cellDot + (count - 1) * cellDotGap;
        qreal x = (this->width() - width) / 2;
        const qreal y = frame.bottom() + cellLineGap;
        painter.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < count; ++i) {
            painter.setBrush(Platform::rgb(m_look.dots[i]));
            painter.drawEllipse(QRectF(x, y, cellDot, cellDot));
            x += cellDot + cellDotGap;
        }
    }
}

} // namespace tessel::calendar
