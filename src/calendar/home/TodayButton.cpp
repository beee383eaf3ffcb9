/*
 * Paints a disc with today's day number in a fixed square frame and narrows the button's hit area
 * to that disc.
 */
#include "calendar/home/TodayButton.h"

#include "calendar/look/FixedDigits.h"
#include "calendar/look/TesselType.h"
#include "calendar/look/Theme.h"
#include "platform/Clock.h"

#include <QPainter>

namespace tessel::calendar {

TodayButton::TodayButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("TodayButton"));
    setAccessibleName(QString::fromLatin1(label));
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(frame, frame);
}

// Asks the clock at each call and keeps nothing, so every repaint shows the date current at that
// moment.
QString TodayButton::number() const
{
    return QString::number(Clock::now().date().day());
}

// Compares squared distances from the centre (24, 24) with 20 squared: (4, 24) gives 400 and hits,
// while (5, 5) gives 722 and misses.
bool TodayButton::hitButton(const QPoint &pos) const
{
    const QPointF d = QPointF(pos) - QPointF(frame / 2.0, frame / 2.0);
    return d.x() * d.x() + d.y() * d.y() <= (disc / 2.0) * (disc / 2.0);
}

void TodayButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((frame - disc) / 2.0, (frame - disc) / 2.0, disc, disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::now().resolve(palette()));
    painter.drawEllipse(circle);
    painter.setPen(Theme::onAccent().resolve(palette()));
    const QFont font = TesselType::apply(TesselType::Design::rounded,
                                         Theme::font(Theme::TextStyle::subheadline, QFont::Bold));
    FixedDigits::draw(painter, number(), circle, font, Qt::AlignCenter);
}

} // namespace tessel::calendar
