/*
 * Lays out and paints a one-line button by hand. The setters store symbols, texts, fonts and
 * colour roles and ask for a repaint; `fixedWidth` sums the parts that are never cut, and the size
 * hints and the detail's elision build on that sum. Painting walks from the left with the same
 * sizes and gaps, then sets the trailing symbol against the right edge. A change to a gap or to
 * the order has to be made in both the measuring and the painting, or the detail would run into
 * its neighbours.
 */
#include "calendar/understanding/MorningBriefButton.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr qreal briefButtonGap = 6;
constexpr qreal briefButtonSpacerMin = 4;

QString briefButtonSymbolFile(const QString &name)
{
    return QStringLiteral(":/icons/understanding/") + name + QStringLiteral(".svg");
}
} // namespace

MorningBriefButton::MorningBriefButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// A new leading symbol can change the width, so the layout is told as well as the painter.
void MorningBriefButton::setLeading(const Symbol &symbol)
{
    m_leading = symbol;
    updateGeometry();
    update();
}

// The title is kept as the button's own text, which is also what Qt's accessibility falls back on
// without an accessible name.
void MorningBriefButton::setTitle(const QString &title, const QFont &font, const DynamicColor &role)
{
    setText(title);
    m_titleFont = font;
    m_titleRole = role;
    updateGeometry();
    update();
}

void MorningBriefButton::setDetail(const QString &detail, const QFont &font, const DynamicColor &role)
{
    m_detail = detail;
    m_detailFont = font;
    m_detailRole = role;
    updateGeometry();
    update();
}

void MorningBriefButton::setTrailing(const Symbol &symbol)
{
    m_trailing = symbol;
    update();
}

// With a 12-pixel leading symbol, an 80-pixel title and a 9-pixel trailing symbol: 12 + 6 + 80,
// then 6 + 4 + 9, makes 117.
qreal MorningBriefButton::fixedWidth() const
{
    qreal w = 0;
    if (!m_leading.name.isEmpty()) w += m_leading.size;
    if (!text().isEmpty())
        w += (w > 0 ? briefButtonGap : 0) + QFontMetricsF(m_titleFont).horizontalAdvance(text());
    if (!m_trailing.name.isEmpty()) w += briefButtonGap + briefButtonSpacerMin + m_trailing.size;
    return w;
}

QString MorningBriefButton::shownDetail() const
{
    if (m_detail.isEmpty()) return {};
    // At a width of 200 and a fixed 117, 200 - 117 - 6 leaves 77 pixels for the detail.
    const qreal room = width() - fixedWidth() - briefButtonGap;
    // No room means no detail at all, rather than a lone ellipsis.
    if (room <= 0) return {};
    return QFontMetricsF(m_detailFont).elidedText(m_detail, Qt::ElideRight, room);
}

QSize MorningBriefButton::sizeHint() const
{
    qreal w = fixedWidth();
    // Asks for room for the whole detail, while the minimum hint leaves it out; between the two
    // widths the detail is elided.
    if (!m_detail.isEmpty()) w += briefButtonGap + QFontMetricsF(m_detailFont).horizontalAdvance(m_detail);
    const qreal h = std::max({QFontMetricsF(m_titleFont).height(), m_leading.size, m_trailing.size});
    // Rounded up, as cutting off a fraction could leave the text short of room.
    return {int(std::ceil(w)), std::max(int(std::ceil(h)), minimumHeight())};
}

QSize MorningBriefButton::minimumSizeHint() const
{
    return {int(std::ceil(fixedWidth())), sizeHint().height()};
}

void MorningBriefButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF box = QRectF(rect());
    // The left edge of the next part; each part drawn moves it on by its own width and a gap.
    qreal x = 0;
    const qreal mid = box.center().y();
    if (!m_leading.name.isEmpty()) {
        const qreal s = m_leading.size;
        SymbolImage::drawFile(painter, briefButtonSymbolFile(m_leading.name), QRectF(x, mid - s / 2, s, s), s,
                              m_leading.role.resolve(pal));
        x += s + briefButtonGap;
    }
    if (!text().isEmpty()) {
        painter.setFont(m_titleFont);
        painter.setPen(m_titleRole.resolve(pal));
        const qreal w = QFontMetricsF(m_titleFont).horizontalAdvance(text());
        // The rectangle is a pixel wider than the measured text, which leaves slack for rounding.
        painter.drawText(QRectF(x, 0, w + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += w + briefButtonGap;
    }
    const QString detail = shownDetail();
    if (!detail.isEmpty()) {
        painter.setFont(m_detailFont);
        painter.setPen(m_detailRole.resolve(pal));
        const qreal w = QFontMetricsF(m_detailFont).horizontalAdvance(detail);
        painter.drawText(QRectF(x, 0, w + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft, detail);
    }
    if (!m_trailing.name.isEmpty()) {
        const qreal s = m_trailing.size;
        SymbolImage::drawFile(painter, briefButtonSymbolFile(m_trailing.name),
                              QRectF(box.right() - s, mid - s / 2, s, s), s, m_trailing.role.resolve(pal));
    }
    // Qt sets this attribute on the window when focus moves by keyboard, so a mouse click alone
    // brings up no ring. The inset of 0.75 is half the pen's width and keeps the stroke inside the
    // button.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        painter.setPen(QPen(Theme::accent().resolve(pal), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
}

} // namespace tessel::calendar
