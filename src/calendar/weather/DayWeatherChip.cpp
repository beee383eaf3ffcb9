/*
 * Shows one day's weather as text followed by a symbol, and acts as a button when given an action.
 * reread copies the day from the shared store into m_weather, at construction and on each change
 * the store reports. The text, size, visibility and painting then follow from that copy, so they
 * agree until the next reread.
 */
#include "calendar/weather/DayWeatherChip.h"

#include "calendar/look/Theme.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherLabel.h"
#include "calendar/weather/WeatherStore.h"
#include "calendar/weather/WeatherStyle.h"
#include "calendar/weather/WeatherVisibility.h"
#include "platform/Clock.h"

#include <QPainter>

#include <cmath>

namespace tessel::calendar {

DayWeatherChip::DayWeatherChip(const QDateTime &day, std::function<void(const QDateTime &)> onTap,
                               QWidget *parent)
    : QAbstractButton(parent), m_day(day), m_onTap(std::move(onTap))
{
    setFont(WeatherLabel::styleFont(WeatherLabel::Style::subheadline, QFont::DemiBold));
    // The test reads the member because the parameter has been moved from.
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleDescription(QString::fromLatin1(hint));
        connect(this, &QAbstractButton::clicked, this, [this] { m_onTap(m_day); });
    } else {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(&WeatherStore::shared(), &WeatherStore::changed, this, &DayWeatherChip::reread);
    // Comes after the font is set, since the size hint measures with it.
    reread();
}

QString DayWeatherChip::shownText() const
{
    return m_weather ? WeatherFormat::pair(*m_weather) : QString();
}

qreal DayWeatherChip::symbolSize() const
{
    return std::ceil(QFontMetricsF(font()).height());
}

QSize DayWeatherChip::sizeHint() const
{
    if (!m_weather) return {0, 0};
    const QFontMetrics metrics(font());
    // symbolSize is already rounded up, so the cast loses nothing. Text 60 wide with a symbol of
    // 20 gives 60 + 5 + 20 = 85.
    const int width = metrics.horizontalAdvance(shownText()) + spacing + int(symbolSize());
    const int height = metrics.height();
    return {width, m_onTap ? std::max(height, minButtonHeight) : height};
}

int DayWeatherChip::baseline() const
{
    const QFontMetrics metrics(font());
    // Holds for a chip laid out at its hinted height, since painting centres the text in the real
    // one. With a font height of 20 and an ascent of 16, a button 44 high gives 12 + 16 = 28, and
    // a plain chip gives 16.
    return (sizeHint().height() - metrics.height()) / 2 + metrics.ascent();
}

void DayWeatherChip::reread()
{
    // The current time goes along because the store's answer depends on the forecast's age as well
    // as the date.
    m_weather = WeatherStore::shared().day(m_day, Clock::now());
    setAccessibleName(m_weather ? QStringLiteral("Weather, ") + WeatherFormat::spoken(*m_weather)
                                : QString());
    WeatherVisibility::follow(this, m_weather.has_value(), m_hidOnItsOwn);
    // The hint changes with the text and falls to zero without weather, so the layout must ask
    // again. The repaint is requested separately because new weather can have the same size.
    updateGeometry();
    update();
}

void DayWeatherChip::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // The forecast may have aged past the store's limit since the last change.
    if (m_weather && !WeatherStore::shared().day(m_day, Clock::now())) reread();
}

void DayWeatherChip::paintEvent(QPaintEvent *)
{
    if (!m_weather) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString text = shownText();
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text);
    const qreal symbol = symbolSize();
    // The row sits at the trailing end and in the middle of the frame.
    const qreal left = width() - (textWidth + spacing + symbol);
    const QRectF textBox(left, 0, textWidth + 1, height());
    painter.setFont(font());
    painter.setPen(Theme::ink().resolve(palette()));
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text);
    const QRectF symbolBox(left + textWidth + spacing, 0, symbol, height());
    WeatherStyle::draw(painter, m_weather->symbol, symbolBox, symbol, DynamicColor::isDark(palette()));
    // The ring follows the keyboard, not a click or the first focus of a new sheet.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Theme::accent().resolve(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

} // namespace tessel::calendar
