/*
 * Paints overlapping round faces from left to right, then a bubble with the number of guests left
 * over. faceCount() and others() split the guest list at m_max, and both sizeHint() and
 * paintEvent() build on them, so the reserved width and the drawn row agree as long as the two use
 * the same overlap and outline gap. Colours are resolved while painting, so a change of appearance
 * needs only a repaint.
 */
#include "calendar/detail/GuestFaces.h"

#include "calendar/look/Theme.h"
#include "platform/Appearance.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

GuestFaces::GuestFaces(QList<CardGuest> guests, qreal size, int max, QWidget *parent)
    : QWidget(parent), m_guests(std::move(guests)), m_size(size), m_max(std::max(0, max))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

int GuestFaces::faceCount() const
{
    return int(std::min<qsizetype>(m_guests.size(), m_max));
}

int GuestFaces::others() const
{
    return int(std::max<qsizetype>(0, m_guests.size() - m_max));
}

QString GuestFaces::bubbleText() const
{
    return others() > 0 ? QStringLiteral("+%1").arg(others()) : QString();
}

QSize GuestFaces::sizeHint() const
{
    // The bubble takes a slot like a face. With 9 guests, a size of 30 and a maximum of 6 there
    // are 7 items: 210 - 6 * 4.8 + 3 = 184.2, rounded up to 185 wide and 33 high.
    const int items = faceCount() + (others() > 0 ? 1 : 0);
    if (items == 0) return {0, 0};
    const qreal width = items * m_size - (items - 1) * m_size * overlap + 2 * outlineGap;
    return {int(std::ceil(width)), int(std::ceil(m_size + 2 * outlineGap))};
}

QFont GuestFaces::faceFont(qreal pixels) const
{
    // At 96 dots per inch, 10.8 pixels become 8.1 points. The lower bound of 1 guards the
    // division.
    QFont font = QGuiApplication::font();
    // Point sizes keep the fraction a pixel size would round away.
    font.setPointSizeF(pixels * 72.0 / std::max(1, logicalDpiY()));
    font.setWeight(QFont::DemiBold);
    return font;
}

void GuestFaces::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Distance between the left edges of neighbours: 25.2 for a size of 30. Later faces cover the
    // right edge of earlier ones.
    const qreal step = m_size * (1 - overlap);
    const qreal top = (height() - m_size) / 2;
    const auto faceRect = [&](int index) { return QRectF(outlineGap + index * step, top, m_size, m_size); };

    const QFont initialsFont = faceFont(m_size * 0.36);
    for (int i = 0; i < faceCount(); ++i) {
        const CardGuest &guest = m_guests.at(i);
        const QRectF face = faceRect(i);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::raised().resolve(this));
        p.drawEllipse(face);

        p.setFont(initialsFont);
        p.setPen(Theme::ink().resolve(this));
        p.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, guest.initials());

        // Answers other than going and maybe share the line colour; the dashes below set noReply
        // apart from the rest.
        const DynamicColor ring = guest.status == CardGuest::Status::going   ? Theme::ok()
                                  : guest.status == CardGuest::Status::maybe ? Theme::accent()
                                                                             : Theme::line();
        QPen ringPen(ring.resolve(this), 2);
        ringPen.setCapStyle(Qt::FlatCap); // square caps would close the dashes' gaps
        if (guest.status == CardGuest::Status::noReply) ringPen.setDashPattern({1, 1}); // 2 on, 2 off
        p.setPen(ringPen);
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the ring stays within the face's diameter.
        p.drawEllipse(face.adjusted(1, 1, -1, -1));

        // Just outside the face, so a face drawn over its neighbour stays apart from it.
        p.setPen(QPen(Theme::card().resolve(this), 0.5));
        // The 0.5 pen centred 1.25 outside the face covers 1.0 to 1.5, which ends exactly at the
        // margin sizeHint() reserves.
        const QRectF outline =
            face.adjusted(-outlineGap + 0.25, -outlineGap + 0.25, outlineGap - 0.25, outlineGap - 0.25);
        p.drawEllipse(outline);
    }

    if (others() == 0) return;
    // The index after the last face, so the bubble overlaps it by the same share; with a maximum
    // of 0 it stands alone at the left.
    const QRectF bubble = faceRect(faceCount());
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::card().resolve(this));
    p.drawEllipse(bubble);
    p.setPen(QPen(Theme::line().resolve(this), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(bubble.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(faceFont(m_size * 0.34));
    p.setPen(Theme::ink2().resolve(this));
    p.drawText(bubble, Qt::AlignCenter | Qt::TextSingleLine, bubbleText());
}

} // namespace tessel::calendar
