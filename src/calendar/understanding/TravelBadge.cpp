#include "calendar/understanding/TravelBadge.h"

#include <QPainter>

namespace tessel::calendar {

TravelBadge::TravelBadge(TravelMode::Kind kind, const std::optional<QString> &provider, const QColor &tint,
                         QWidget *parent)
    : QWidget(parent), m_kind(kind), m_provider(provider), m_tint(tint)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    static const char *const words[] = {"Call", "Walk", "Drive", "Place"};
    setAccessibleName(QString::fromLatin1(words[int(kind)]));
}

void TravelBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(m_tint, 1.2));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawEllipse(ring);
    static const char initials[] = {'C', 'W', 'D', 'P'};
    QFont font = painter.font();
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(ring, Qt::AlignCenter, QString(QLatin1Char(initials[int(m_kind)])));
}

} // namespace tessel::calendar
