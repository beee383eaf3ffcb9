/*
 * Lays out and paints a row without a QLayout: the title is a child label placed by relayout(),
 * while the mark, chevron and focus ring are painted around it. titleWidth() and titleHeight()
 * feed both heightForWidth() and relayout(), so the height asked of the parent layout matches the
 * label's placement. A change to the row's columns has to be made in titleWidth() and paintEvent()
 * together.
 */
#include "calendar/detail/CardRowButton.h"

#include "calendar/detail/DetailSymbol.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/look/Theme.h"

#include <QLabel>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr int cardRowChevronWidth = 16;
constexpr int cardRowVerticalPad = 8;
} // namespace

CardRowButton::CardRowButton(const QString &symbol, const QString &title, const std::optional<QColor> &color,
                             bool chevron, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_color(color), m_chevron(chevron), m_title(new QLabel(this))
{
    setText(title);
    setAccessibleName(title);
    m_title->setText(title);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(Theme::font(Theme::TextStyle::body));
    // The label covers much of the row; without this it would be the widget under the pointer
    // there instead of the button.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    InvitePaint::tint(m_title, Theme::ink());
    InvitePaint::followAppearance(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CardRowButton::setClickable(bool clickable)
{
    m_clickable = clickable;
    setEnabled(clickable);
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A row that goes nowhere keeps its ink: it is information, not a disabled control.
    InvitePaint::tint(m_title, Theme::ink());
}

void CardRowButton::setMaxLines(int lines)
{
    m_maxLines = lines;
    // updateGeometry() only tells the parent layout that the wanted height may differ. If the
    // row's size stays the same no resize event follows, so the label is also placed again
    // directly.
    updateGeometry();
    relayout();
}

int CardRowButton::titleWidth(int width) const
{
    // A 320-wide row leaves 320 - 22 - 12 = 286 for the title, or 258 with a chevron and its gap
    // (12 + 16). The floor of 40 keeps the width usable for wrapping in very narrow rows.
    return std::max(40, width - markWidth - spacing - (m_chevron ? spacing + cardRowChevronWidth : 0));
}

int CardRowButton::titleHeight(int width) const
{
    const int natural = m_title->heightForWidth(titleWidth(width));
    const int line = m_title->fontMetrics().lineSpacing();
    // The cut is a height limit: the label still wraps its full text, and the lines beyond the
    // limit fall outside its geometry. No ellipsis is added.
    if (m_maxLines > 0) return std::min(natural, line * m_maxLines);
    return natural > 0 ? natural : line;
}

QSize CardRowButton::sizeHint() const
{
    const int width = 320;
    // The height fits a nominal width of 320; a layout that honours height-for-width asks again
    // with the real one.
    return {width, heightForWidth(width)};
}

QSize CardRowButton::minimumSizeHint() const
{
    return {markWidth + spacing + 60, minHeight};
}

int CardRowButton::heightForWidth(int width) const
{
    return std::max(minHeight, titleHeight(width) + 2 * cardRowVerticalPad);
}

void CardRowButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    relayout();
}

void CardRowButton::relayout()
{
    const int w = titleWidth(width());
    const int h = titleHeight(width());
    // Centres the title vertically, which matters when a short title sits in a row held at
    // minHeight.
    m_title->setGeometry(markWidth + spacing, (height() - h) / 2, w, h);
}

void CardRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF mark(0, 0, markWidth, height());
    // A colour takes precedence: when one is given, the symbol is not drawn even if it is set.
    if (m_color) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_color);
        painter.drawEllipse(QRectF(mark.center().x() - 6, mark.center().y() - 6, 12, 12));
    } else {
        DetailSymbol::draw(painter, m_symbol, mark, 18, Theme::accent().resolve(this));
    }
    if (m_chevron) {
        const QRectF arrow(width() - cardRowChevronWidth, 0, cardRowChevronWidth, height());
        DetailSymbol::draw(painter, QStringLiteral("arrow.up.forward"), arrow, 13,
                           Theme::muted().resolve(this));
    }
    if (hasFocus()) InvitePaint::drawFocusRing(painter, QRectF(rect()), 8);
}

} // namespace tessel::calendar
