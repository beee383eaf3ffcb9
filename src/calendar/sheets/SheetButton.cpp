/*
 * Draws and sizes a push button from a look that gives its shape, colours, font and spacing. A
 * tile puts its symbol in a circle with the text as a caption below; the other shapes set symbol
 * and text side by side. sizeHint() and paintEvent() work out the same layout separately, so a
 * change to one has to be matched in the other. shapeRect() is shared by painting and hit testing,
 * which keeps a circle's clickable area the same as the one drawn.
 */
#include "calendar/sheets/SheetButton.h"

#include "calendar/sheets/SheetLook.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr double sheetButtonDisabledOpacity = 0.4;
// Added to 100 for QColor::darker, so a pressed fill has its brightness divided by 1.28.
constexpr int sheetButtonPressedShade = 28;
} // namespace

SheetButton::SheetButton(const QString &text, const QString &symbol, const Look &look, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_look(look)
{
    setText(text);
    // Focus comes by Tab and not by a click, so clicking a button does not bring up its focus
    // ring.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // A button with a symbol alone gets no name here; its creator has to set one for screen
    // readers.
    if (!text.isEmpty()) setAccessibleName(text);
}

void SheetButton::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol) return;
    m_symbol = symbol;
    updateGeometry();
    update();
}

void SheetButton::setLook(const Look &look)
{
    m_look = look;
    updateGeometry();
    update();
}

// A tile with a circle of 44, a spacing of 5 and a caption 14 high is 63 tall. For the other
// shapes, a symbol of 18, a text of 50, a spacing of 5 and a padding of 10 give 18 + 50 + 5 + 20 +
// 2 = 95. The spacing counts when there is both a symbol and a text, and the look's minimum
// applies last.
QSize SheetButton::sizeHint() const
{
    const QFontMetrics metrics(m_look.font);
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    int w = 0;
    int h = 0;
    if (m_look.shape == Look::Shape::tile) {
        w = std::max(int(std::ceil(m_look.circle)), textWidth);
        h = int(std::ceil(m_look.circle)) + m_look.spacing + metrics.height();
    } else {
        const int symbolWidth = m_symbol.isEmpty() ? 0 : int(std::ceil(m_look.symbolSize));
        // A pixel of slack each side: the text is never cut by rounding.
        w = symbolWidth + textWidth + (symbolWidth && textWidth ? m_look.spacing : 0) + 2 * m_look.padX +
            (textWidth ? 2 : 0);
        h = std::max(symbolWidth, metrics.height());
    }
    return {std::max(w, m_look.minWidth), std::max(h, m_look.minHeight)};
}

QSize SheetButton::minimumSizeHint() const
{
    return sizeHint();
}

bool SheetButton::event(QEvent *event)
{
    // A focused button takes Return for itself before any window shortcut does.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            // Accepting the override makes Qt send the key on as an ordinary press, which
            // keyPressEvent turns into a click.
            event->accept();
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void SheetButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (isEnabled()) click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// The part of the widget that is filled and outlined. A circle of 28 in a 44 by 44 button is
// centred with 8 free on each side; without a set diameter it takes the shorter side. A tile's
// circle sits at the top, leaving the room below for the caption.
QRectF SheetButton::shapeRect() const
{
    const QRectF all = QRectF(rect());
    switch (m_look.shape) {
    case Look::Shape::circle: {
        const qreal d = m_look.circle > 0 ? m_look.circle : std::min(all.width(), all.height());
        return {all.center().x() - d / 2, all.center().y() - d / 2, d, d};
    }
    case Look::Shape::tile: {
        const qreal d = m_look.circle;
        return {all.center().x() - d / 2, 0, d, d};
    }
    default:
        return all;
    }
}

// For a circle the corners outside it do not count: in a 44 by 44 button with a circle of 28, a
// press at (4, 4) is about 25 from the centre, beyond the radius of 14. A tile takes presses on
// its caption as well.
bool SheetButton::hitButton(const QPoint &pos) const
{
    if (m_look.shape == Look::Shape::circle) {
        const QRectF circle = shapeRect();
        const QPointF d = QPointF(pos) - circle.center();
        return std::hypot(d.x(), d.y()) <= circle.width() / 2;
    }
    return rect().contains(pos);
}

void SheetButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(sheetButtonDisabledOpacity);
    const QRectF shape = shapeRect();
    qreal radius = 0;
    switch (m_look.shape) {
    case Look::Shape::capsule:
        radius = shape.height() / 2;
        break;
    case Look::Shape::circle:
    case Look::Shape::tile:
        radius = shape.width() / 2;
        break;
    case Look::Shape::rounded:
        radius = m_look.radius;
        break;
    case Look::Shape::none:
        // This shape has no outline of its own; the radius rounds its focus ring, and a fill or
        // border if the look sets one.
        radius = 6;
        break;
    }
    if (m_look.fill || m_look.border) {
        QColor fill = m_look.fill ? SheetLook::color(*m_look.fill, this) : QColor(Qt::transparent);
        if (isDown() && m_look.fill) fill = fill.darker(100 + sheetButtonPressedShade);
        painter.setBrush(fill);
        painter.setPen(m_look.border ? QPen(SheetLook::color(*m_look.border, this), 1) : Qt::NoPen);
        // Half a pixel inwards, a border 1 wide lies within the shape instead of being cut at the
        // widget's edge.
        painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    QColor ink = SheetLook::color(m_look.ink, this);
    // Without a fill to darken, a press shows by fading the ink to 60 %.
    if (isDown() && !m_look.fill) ink.setAlphaF(ink.alphaF() * 0.6);
    painter.setFont(m_look.font);
    const QFontMetrics metrics(m_look.font);
    if (m_look.shape == Look::Shape::tile) {
        if (!m_symbol.isEmpty()) SheetLook::drawSymbol(painter, m_symbol, shape, m_look.symbolSize, ink);
        painter.setPen(SheetLook::color(m_look.captionInk.value_or(m_look.ink), this));
        const QRectF caption(0, shape.bottom() + m_look.spacing, width(), metrics.height());
        painter.drawText(caption, Qt::AlignHCenter | Qt::AlignTop,
                         metrics.elidedText(text(), Qt::ElideRight, width()));
    } else {
        const qreal symbolWidth = m_symbol.isEmpty() ? 0 : m_look.symbolSize;
        const qreal textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
        const qreal gap = symbolWidth > 0 && textWidth > 0 ? m_look.spacing : 0;
        // Symbol and text are centred as one group until they outgrow the room, and then the text
        // is shortened. At a width of 100 with a padding of 10 the room is 80: a symbol of 18, a
        // gap of 5 and a text of 70 need 93, so drawing starts at 10 and the text gets 80 - 18 - 5
        // = 57.
        const qreal room = width() - 2.0 * m_look.padX;
        const qreal shown = std::min(room, symbolWidth + gap + textWidth);
        qreal x = (width() - shown) / 2;
        if (symbolWidth > 0) {
            SheetLook::drawSymbol(painter, m_symbol, QRectF(x, 0, symbolWidth, height()), m_look.symbolSize,
                                  ink);
            x += symbolWidth + gap;
        }
        if (textWidth > 0) {
            painter.setPen(ink);
            const qreal textRoom = std::max<qreal>(0, room - symbolWidth - gap);
            painter.drawText(QRectF(x, 0, textRoom, height()), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(text(), Qt::ElideRight, int(textRoom)));
        }
    }
    if (hasFocus()) {
        // The ring is drawn at full strength, whatever opacity was set above.
        painter.setOpacity(1);
        SheetLook::drawFocusRing(painter, m_look.shape == Look::Shape::none ? QRectF(rect()) : shape, radius,
                                 this);
    }
}

} // namespace tessel::calendar
