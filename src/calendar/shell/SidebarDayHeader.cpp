/*
 * Fixes a day's name, date and forecast at construction, then paints from those stored values. The
 * same values make up the accessible name, so what is read aloud matches what is drawn. A later
 * change in the weather store does not reach an existing header; a new one has to be built.
 * Without a forecast the weather part is left out of the spoken text, the height and the painting
 * alike.
 */
#include "calendar/shell/SidebarDayHeader.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherStore.h"
#include "calendar/weather/WeatherStyle.h"
#include "platform/Clock.h"
#include "platform/LocaleDates.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
// Shared by measuring and painting: the inset at both edges, the weather symbol's size and the
// space between the symbol and the temperatures.
constexpr int dayHeaderSide = 18;
constexpr qreal dayHeaderSymbol = 14;
constexpr qreal dayHeaderGap = 5;
} // namespace

SidebarDayHeader::SidebarDayHeader(const QDateTime &day, int index, const QDateTime &now, QWidget *parent)
    : QWidget(parent), m_index(index)
{
    Q_UNUSED(now);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The position in the list picks the name, not a comparison with the clock, so the caller must
    // pass 0 for today and 1 for tomorrow. Weekday and date use the same system zone, so they
    // can't name different days.
    if (index == 0)
        m_name = QStringLiteral("TODAY");
    else if (index == 1)
        m_name = QStringLiteral("TOMORROW");
    else
        m_name = Format::weekday(day.toTimeZone(zone).date()).toUpper();
    m_date = LocaleDates::formatSkeleton(day, QStringLiteral("yyMd"), zone);
    m_weather = WeatherStore::shared().day(day, Clock::now());
    AccessibleRole::set(this, QAccessible::Heading);
    QString spoken = m_name + QLatin1Char(' ') + m_date;
    if (m_weather) spoken += QStringLiteral(", ") + weatherLabel();
    setAccessibleName(spoken);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString SidebarDayHeader::weatherLabel() const
{
    return m_weather ? QStringLiteral("Weather, ") + WeatherFormat::spoken(*m_weather) : QString();
}

QSize SidebarDayHeader::sizeHint() const
{
    // The symbol needs 16 pixels, so a forecast raises the line to at least that; rounding up
    // keeps fractional font heights from being cut.
    const qreal line = std::max(QFontMetricsF(ChromePaint::font(12, QFont::Bold)).height(),
                                m_weather ? dayHeaderSymbol + 2 : 0.0);
    return {280, int(std::ceil(line))};
}

void SidebarDayHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = ChromePaint::font(12, QFont::Bold);
    const QFont dateFont = ChromePaint::font(12, QFont::Medium);
    const QFontMetricsF metrics(nameFont);
    // Colours are resolved at each paint, against this widget.
    const QColor ink = ChromePaint::color(m_index == 0 ? Theme::todayInk() : Theme::muted(), this);
    const qreal baseline = metrics.ascent();
    painter.setPen(ink);
    painter.setFont(nameFont);
    painter.drawText(QPointF(dayHeaderSide, baseline), m_name);
    painter.setFont(dateFont);
    // The offset is measured in the bold name font, trailing space included, because the name was
    // drawn in it; the lighter date font would give a different width.
    painter.drawText(QPointF(dayHeaderSide + metrics.horizontalAdvance(m_name + QLatin1Char(' ')), baseline),
                     m_date);
    if (!m_weather) return;
    const QFont pairFont = ChromePaint::font(12, QFont::DemiBold);
    const QString pair = WeatherFormat::pair(*m_weather);
    const qreal pairWidth = FixedDigits::width(pair, pairFont);
    // The weather is placed from the trailing edge inwards. At a width of 280 the right limit is
    // 262, the symbol starts at 248 and the temperatures end at 243, so longer ones grow towards
    // the date.
    const qreal right = width() - dayHeaderSide;
    const qreal symbolLeft = right - dayHeaderSymbol;
    WeatherStyle::draw(painter, m_weather->symbol, QRectF(symbolLeft, 0, dayHeaderSymbol, height()),
                       dayHeaderSymbol, DynamicColor::isDark(palette()));
    painter.setPen(ChromePaint::color(Theme::ink2(), this));
    FixedDigits::draw(painter, pair, QRectF(symbolLeft - dayHeaderGap - pairWidth, 0, pairWidth, height()),
                      pairFont, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace tessel::calendar
