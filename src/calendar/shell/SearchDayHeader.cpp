/*
 * Paints the name and date of one day as text and places the weather chip, a child widget, at the
 * end of the line. The constructor works out the texts and the spoken name once, from the day and
 * the `now` it is given. Size hint, chip placement and painting share lineTop() and the bottom
 * gap, so a change to the vertical layout has to hold in all three.
 */
#include "calendar/shell/SearchDayHeader.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/weather/DayWeatherChip.h"
#include "platform/LocaleDates.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr int headerEarlierGap = 10;
constexpr int headerBottom = 6;

QFont headerNameFont()
{
    QFont font = Theme::font(Theme::TextStyle::subheadline, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

QFont headerEarlierFont()
{
    return Theme::font(Theme::TextStyle::footnote, QFont::DemiBold);
}
} // namespace

SearchDayHeader::SearchDayHeader(const QDateTime &day, bool earlier, int earlierTop, const QDateTime &now,
                                 QWidget *parent)
    : QWidget(parent), m_earlier(earlier), m_earlierTop(earlierTop)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // A day with no relative name takes its weekday, read in the same system zone as the date
    // below.
    m_name =
        Format::relative(day, now, zone).value_or(Format::weekday(day.toTimeZone(zone).date())).toUpper();
    m_date = LocaleDates::formatSkeleton(day, QStringLiteral("yMMMd"), zone);
    m_weather = new DayWeatherChip(day, {}, this);
    AccessibleRole::set(this, QAccessible::Heading);
    QString spoken = m_name + QStringLiteral(", ") + m_date;
    // Weather enters the spoken name only when the chip has some at this moment; otherwise the
    // name ends after the date.
    if (m_weather->weather()) spoken += QStringLiteral(", ") + m_weather->accessibleName();
    setAccessibleName(spoken);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

int SearchDayHeader::lineTop() const
{
    if (!m_earlier) return 0;
    // With 6 above "Earlier", a text height of 16.2 rounded up to 17 and the gap of 10, the name's
    // line starts at 33.
    return m_earlierTop + int(std::ceil(QFontMetricsF(headerEarlierFont()).height())) + headerEarlierGap;
}

QSize SearchDayHeader::sizeHint() const
{
    // A chip without weather counts as 0 high, so it can't stretch the line.
    const int line = std::max(int(std::ceil(QFontMetricsF(headerNameFont()).height())),
                              m_weather->weather().has_value() ? m_weather->sizeHint().height() : 0);
    return {200, lineTop() + line + headerBottom};
}

void SearchDayHeader::resizeEvent(QResizeEvent *)
{
    const QSize chip = m_weather->sizeHint();
    // Undoes the sum in sizeHint(): at height 60 with lineTop() 33 the line is 60 - 6 - 33 = 21,
    // and a chip 15 high goes to 33 + 3 = 36.
    const int line = height() - headerBottom - lineTop();
    m_weather->setGeometry(width() - chip.width(), lineTop() + (line - chip.height()) / 2, chip.width(),
                           chip.height());
}

void SearchDayHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_earlier) {
        painter.setFont(headerEarlierFont());
        painter.setPen(ChromePaint::color(Theme::muted(), this));
        painter.drawText(QRectF(0, m_earlierTop, width(), QFontMetricsF(headerEarlierFont()).height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(earlierText));
    }
    const QFont nameFont = headerNameFont();
    const QFont dateFont = Theme::font(Theme::TextStyle::subheadline);
    const QFontMetricsF nameMetrics(nameFont);
    const qreal line = height() - headerBottom - lineTop();
    // Both texts share the first baseline.
    const qreal baseline = lineTop() + (line - nameMetrics.height()) / 2 + nameMetrics.ascent();
    painter.setFont(nameFont);
    painter.setPen(ChromePaint::color(Theme::ink(), this));
    painter.drawText(QPointF(0, baseline), m_name);
    const qreal dateX = nameMetrics.horizontalAdvance(m_name) + 8;
    painter.setFont(dateFont);
    painter.setPen(ChromePaint::color(Theme::muted(), this));
    // The date yields to the weather: at width 300, with the date from 80 and a chip 50 wide, 300
    // - 80 - 58 = 162 is left, and a longer date is elided.
    const qreal room = width() - dateX - (m_weather->weather().has_value() ? m_weather->width() + 8 : 0);
    painter.drawText(QPointF(dateX, baseline),
                     QFontMetricsF(dateFont).elidedText(m_date, Qt::ElideRight, room));
}

} // namespace tessel::calendar
