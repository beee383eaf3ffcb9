/*
 * Gives a card its painted ground and two building steps for subclasses. A subclass first calls
 * `titled`, which installs the card's layout and returns it, then passes that layout to `sideways`
 * with a finished strip. The scroller and strip are left unfilled, so the ground painted here
 * stays visible behind them.
 */
#include "calendar/weather/WeatherCard.h"

#include "calendar/look/Theme.h"
#include "calendar/weather/WeatherLabel.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessel::calendar {

WeatherCard::WeatherCard(int radius, int padding, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setContentsMargins(padding, padding, padding, padding);
}

QVBoxLayout *WeatherCard::titled(const QString &title)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(contentsMargins());
    stack->setSpacing(10);
    stack->addWidget(
        new WeatherLabel(title, WeatherLabel::Style::footnote, QFont::DemiBold, Theme::muted(), this));
    return stack;
}

QScrollArea *WeatherCard::sideways(QVBoxLayout *stack, QWidget *strip)
{
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The size is taken once, so the strip must hold all its cells by now; later additions would
    // not widen it.
    strip->setFixedSize(strip->sizeHint());
    scroll->setWidget(strip);
    // This has to follow `setWidget`, which turns the strip's background filling on.
    strip->setAutoFillBackground(false); // the card shows through
    scroll->setFixedHeight(strip->height());
    stack->addWidget(scroll);
    return scroll;
}

void WeatherCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::line().resolve(palette()), 1));
    painter.setBrush(Theme::card().resolve(palette()));
    painter.drawRoundedRect(box, m_radius, m_radius);
}

} // namespace tessel::calendar
