/*
 * Lays the hours out as a strip of names with symbols, a temperature line and temperature figures,
 * and puts the strip into a sideways scroller. The three rows have separate layouts and line up
 * only because they share `columnWidth` and have no gaps between columns. The constructor takes
 * its list as given, so a caller that wants the trimmed list passes it through `shown()` first.
 * The scroller is spoken through `spoken()`, built from the same hours.
 */
#include "calendar/weather/WeatherHoursCard.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/model/ReferenceDate.h"
#include "calendar/weather/HourLine.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherGlyph.h"
#include "calendar/weather/WeatherLabel.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessel::calendar {

WeatherHoursCard::WeatherHoursCard(const QList<WeatherHour> &hours, QWidget *parent)
    : WeatherCard(Theme::radius, 14, parent), m_hours(hours)
{
    QVBoxLayout *stack = titled(QStringLiteral("Next hours"));
    auto *strip = new QWidget(this);
    auto *rows = new QVBoxLayout(strip);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    auto *names = new QHBoxLayout;
    // Column i must start at i * 56 pixels, since the line below is sized as 56 times the count. A
    // gap here or in `temps` would shift the names or figures away from their points.
    names->setSpacing(0);
    auto *temps = new QHBoxLayout;
    temps->setSpacing(0);
    QList<double> values;
    for (int i = 0; i < m_hours.size(); ++i) {
        const WeatherHour &hour = m_hours[i];
        values.append(hour.temp);
        auto *column = new QWidget(strip);
        column->setFixedWidth(columnWidth);
        auto *cell = new QVBoxLayout(column);
        cell->setContentsMargins(0, 0, 0, 0);
        cell->setSpacing(6);
        // "Now" goes by position, not by the clock: the first hour gets it whatever its time.
        auto *name = new WeatherLabel(i == 0 ? QStringLiteral("Now") : hourName(ReferenceDate::date(hour.t)),
                                      WeatherLabel::Style::caption, QFont::DemiBold,
                                      i == 0 ? Theme::now() : Theme::muted(), column);
        name->setAlignment(Qt::AlignHCenter);
        cell->addWidget(name);
        auto *symbol = new WeatherGlyph(hour.symbol, 19, WeatherGlyph::Mode::weather, column);
        symbol->setBox({columnWidth, 22});
        cell->addWidget(symbol);
        names->addWidget(column);
        auto *temp = new WeatherLabel(WeatherFormat::temp(hour.temp), WeatherLabel::Style::subheadline,
                                      QFont::DemiBold, Theme::ink(), strip);
        temp->setAlignment(Qt::AlignHCenter);
        temp->setFixedWidth(columnWidth);
        temps->addWidget(temp);
    }
    // The stretch takes the width left over, so the fixed columns stay packed to the left, above
    // the left-aligned line.
    names->addStretch(1);
    temps->addStretch(1);
    rows->addLayout(names);
    auto *line = new HourLine(values, strip);
    line->setFixedSize(columnWidth * int(values.size()), lineHeight);
    rows->addWidget(line, 0, Qt::AlignLeft);
    rows->addLayout(temps);
    m_scroll = sideways(stack, strip);
    m_scroll->setAccessibleName(spoken());
}

QList<WeatherHour> WeatherHoursCard::shown(const QList<WeatherHour> &hours, const QDateTime &now)
{
    // At 15:30 the cut is 14:30: an hour stored for 14:00 drops out and the one for 15:00 stays.
    const double from = ReferenceDate::t(now) - 3600;
    QList<WeatherHour> kept;
    for (const WeatherHour &hour : hours) {
        if (kept.size() >= maxHours) break;
        if (hour.t >= from) kept.append(hour);
    }
    return kept;
}

QString WeatherHoursCard::hourName(const QDateTime &at)
{
    const QTime time = at.toLocalTime().time();
    if (!Format::twelveHour()) return QStringLiteral("%1").arg(time.hour(), 2, 10, QLatin1Char('0'));
    const QLocale locale;
    // Hours 0 and 12 both read 12, so midnight is "12 AM" and 15 becomes 3.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::number(hour) + QLatin1Char(' ') + (time.hour() < 12 ? locale.amText() : locale.pmText());
}

QString WeatherHoursCard::spoken() const
{
    QStringList parts;
    // The first hour is spoken by its real name, not as "Now". With no hours the lead-in stands
    // alone.
    for (const WeatherHour &hour : m_hours)
        parts.append(hourName(ReferenceDate::date(hour.t)) + QLatin1Char(' ') +
                     WeatherFormat::temp(hour.temp) + QLatin1Char(' ') + WeatherFormat::sky(hour.symbol));
    return QStringLiteral("Next hours: ") + parts.join(QStringLiteral(", "));
}

} // namespace tessel::calendar
