/*
 * Paints the face of a menu control from a `Look`: a rounded box, an optional dot, the text and an
 * optional chevron. `sizeHint` and `paintEvent` reckon with the same paddings and spacings, so a
 * change to one needs the same change in the other, or the text gets cut. The widget takes no
 * mouse events and shows its parent's focus instead of its own.
 */
#include "calendar/sheets/MenuFace.h"

#include "calendar/sheets/SheetLook.h"

#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
// The platform's grey of a calendar without a colour.
const QColor menuFaceGrey(142, 142, 147);
} // namespace

MenuFace::MenuFace(const QString &text, const Look &look, QWidget *parent)
    : QWidget(parent), m_text(text), m_look(look)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MenuFace::setText(const QString &text)
{
    if (m_text == text) return;
    m_text = text;
    updateGeometry();
    update();
}

// No value removes the dot and its room; an invalid colour keeps the dot and paints it grey.
void MenuFace::setDot(const std::optional<QColor> &dot)
{
    m_dot = dot;
    updateGeometry();
    update();
}

// With padX 8, a text 50 wide, a dot of 8, a chevron of 9 and spacing 6, the width is 16 + 50 + 2
// + 14 + 15 = 97.
QSize MenuFace::sizeHint() const
{
    const QFontMetrics metrics(m_look.font);
    // A pixel of slack each side: the text is never cut by rounding.
    int w = 2 * m_look.padX + metrics.horizontalAdvance(m_text) + 2;
    if (m_dot) w += int(std::ceil(m_look.dot)) + m_look.spacing;
    if (m_look.chevron > 0) w += int(std::ceil(m_look.chevron)) + m_look.spacing;
    const int h = std::max(m_look.minHeight, metrics.height() + 2 * m_look.padY);
    return {w, h};
}

QSize MenuFace::minimumSizeHint() const
{
    return sizeHint();
}

void MenuFace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // A negative radius asks for fully rounded ends: half the height, so 12 for a box 24 high.
    const qreal radius = m_look.radius < 0 ? box.height() / 2 : m_look.radius;
    painter.setBrush(SheetLook::color(m_look.fill, this));
    painter.setPen(m_look.border ? QPen(SheetLook::color(*m_look.border, this), 1) : Qt::NoPen);
    // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside the
    // widget.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    qreal x = m_look.padX;
    if (m_dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_dot->isValid() ? *m_dot : menuFaceGrey);
        painter.drawEllipse(QRectF(x, box.center().y() - m_look.dot / 2, m_look.dot, m_look.dot));
        x += m_look.dot + m_look.spacing;
    }
    const qreal chevronRoom = m_look.chevron > 0 ? m_look.chevron + m_look.spacing : 0;
    // What is left between the dot and the chevron. In the example of 97, x is 22 and the chevron
    // takes 15, so 97 - 8 - 15 - 22 = 52 holds the text of 50; in a narrower widget the text is
    // elided, and the room never goes below zero.
    const qreal textRoom = std::max<qreal>(0, width() - m_look.padX - chevronRoom - x);
    painter.setPen(SheetLook::color(m_look.ink, this));
    painter.setFont(m_look.font);
    const QFontMetrics metrics(m_look.font);
    const bool centred = !m_dot && m_look.chevron <= 0;
    painter.drawText(QRectF(x, 0, textRoom, height()),
                     (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                     metrics.elidedText(m_text, Qt::ElideRight, int(textRoom)));
    if (m_look.chevron > 0) {
        const QRectF chevron(width() - m_look.padX - m_look.chevron, 0, m_look.chevron, height());
        SheetLook::drawSymbol(painter, QStringLiteral("chevron.up.chevron.down"), chevron, m_look.chevron,
                              SheetLook::color(Theme::muted(), this));
    }
    if (parentWidget() && parentWidget()->hasFocus()) SheetLook::drawFocusRing(painter, box, radius, this);
}

} // namespace tessel::calendar
