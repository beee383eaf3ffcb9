#include "calendar/weather/DayWeatherChip.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/Theme.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherStore.h"
#include "calendar/weather/WeatherStyle.h"
#include "platform/Clock.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
QFont chipFont()
{
    return Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
}
} // namespace

DayWeatherChip::DayWeatherChip(const QDateTime &day, Tap onTap, QWidget *parent)
    : QAbstractButton(parent), m_day(day), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("DayWeatherChip"));
    m_forecast = WeatherStore::shared().day(day, Clock::now());
    if (m_forecast) {
        m_text = WeatherFormat::pair(*m_forecast);
        setAccessibleName(QStringLiteral("Weather, ") + WeatherFormat::spoken(*m_forecast));
    }
    if (m_onTap) {
        setAccessibleDescription(QString::fromLatin1(hint));
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { m_onTap(m_day); });
    } else {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    setVisible(m_forecast.has_value());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DayWeatherChip::sizeHint() const
{
    if (!m_forecast) return {0, 0};
    const QFontMetrics metrics(chipFont());
    const int symbol = metrics.height();
    const int width = int(std::ceil(FixedDigits::width(m_text, chipFont()))) + gap + symbol;
    const int height = m_onTap ? std::max(minHeight, metrics.height()) : metrics.height();
    return {width, height};
}

int DayWeatherChip::baseline() const
{
    const QFontMetrics metrics(chipFont());
    return (sizeHint().height() - metrics.height()) / 2 + metrics.ascent();
}

void DayWeatherChip::paintEvent(QPaintEvent *)
{
    if (!m_forecast) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(chipFont());
    const QColor ink = Theme::ink().resolve(palette());
    const qreal textWidth = FixedDigits::width(m_text, chipFont());
    const QRectF line(0, (height() - metrics.height()) / 2.0, width(), metrics.height());
    painter.setPen(ink);
    FixedDigits::draw(painter, m_text, QRectF(line.left(), line.top(), textWidth, line.height()), chipFont(),
                      Qt::AlignLeft | Qt::AlignVCenter);
    const qreal side = metrics.height();
    WeatherStyle::draw(painter, m_forecast->symbol, QRectF(textWidth + gap, line.top(), side, side),
                       side * 0.9, this);
}

} // namespace tessel::calendar
