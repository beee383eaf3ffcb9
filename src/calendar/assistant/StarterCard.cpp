/*
 * Draws a button as a card whose look depends on one number, the lift. Entering or leaving with
 * the pointer starts an animation towards 1 or 0; each of its steps stores the lift and asks for a
 * repaint, and painting derives scale, shadow and border from it. `heightForWidth` and
 * `paintEvent` use the same fonts and paddings, so a change to one must be made in the other.
 */
#include "calendar/assistant/StarterCard.h"

#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace tessel::calendar {

namespace {
// Room around the card for its shadow and its lifted scale.
constexpr int starterMargin = 5;
constexpr int starterPad = 11;
constexpr int starterBox = 30;
constexpr int starterGap = 10;

QFont starterQuestionFont()
{
    QFont font = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
    font.setPixelSize(14); // 13.5 on the design grid
    return font;
}

QFont starterDetailFont()
{
    QFont font = Theme::font(Theme::TextStyle::caption);
    font.setPixelSize(12); // 11.5 on the design grid
    return font;
}
} // namespace

StarterCard::StarterCard(const QString &question, const QString &symbol, const QString &detail,
                         QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_detail(detail), m_animation(new QVariantAnimation(this))
{
    setText(question);
    setObjectName(question);
    setAccessibleName(question);
    setAccessibleDescription(detail);
    setToolTip(QString());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_animation->setDuration(180);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // `m_lift` changes only here, so the value painted is the one the animation last reported.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_lift = value.toReal();
        update();
    });
}

// What is left for text beside the symbol square: a widget 260 wide leaves 260 - 10 - 22 - 30 - 10
// = 188.
qreal StarterCard::detailWidth(int width) const
{
    return width - 2 * starterMargin - 2 * starterPad - starterBox - starterGap;
}

int StarterCard::heightForWidth(int width) const
{
    const QFontMetricsF question(starterQuestionFont());
    const QFontMetricsF detail(starterDetailFont());
    // The floor of 40 keeps the wrapping width positive when the card is very narrow; the huge
    // height lets the text take as many lines as it needs.
    const QRectF detailBox = detail.boundingRect(QRectF(0, 0, std::max<qreal>(40, detailWidth(width)), 1e6),
                                                 Qt::TextWordWrap, m_detail);
    const qreal column = question.height() + 2 + detailBox.height();
    // The text column counts only once it is taller than the square. With a question 17 high and a
    // detail of 30, it is 49 and the card asks for 49 + 22 + 10 = 81; it never asks for less than
    // 62.
    return int(std::ceil(std::max<qreal>(starterBox, column) + 2 * starterPad + 2 * starterMargin));
}

QSize StarterCard::sizeHint() const
{
    return QSize(260, heightForWidth(260));
}

QSize StarterCard::minimumSizeHint() const
{
    return QSize(200, heightForWidth(200));
}

// Starts from the current lift and not from 0 or 1, so a pointer that leaves halfway through turns
// the movement round without a jump. A call that changes nothing returns early and leaves a
// running animation alone.
void StarterCard::setHover(bool hover)
{
    if (m_hover == hover) return;
    m_hover = hover;
    m_animation->stop();
    m_animation->setStartValue(m_lift);
    m_animation->setEndValue(hover ? 1.0 : 0.0);
    m_animation->start();
}

void StarterCard::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QAbstractButton::enterEvent(event);
}

void StarterCard::leaveEvent(QEvent *event)
{
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void StarterCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colours = palette();
    const QRectF card = QRectF(rect()).adjusted(starterMargin, starterMargin, -starterMargin, -starterMargin);
    const qreal scale = 1 + 0.01 * m_lift;
    // Moves the origin to the card's centre and back so that it grows evenly on all sides; a card
    // 250 wide gains 1.25 at each side at full lift.
    painter.translate(card.center());
    painter.scale(scale, scale);
    painter.translate(-card.center());

    // The shadow: black at 0.08 at full lift, 8 soft, 3 down.
    if (m_lift > 0) {
        // Four stacked shapes, the largest first, stand in for a blur: they overlap most near the
        // card, so the shadow fades outwards. Each has an alpha of int(5.1) = 5 at full lift.
        for (int i = 4; i >= 1; --i) {
            QPainterPath blur;
            blur.addRoundedRect(card.translated(0, 3).adjusted(-i, -i + 1, i, i), 12 + i, 12 + i);
            painter.fillPath(blur, QColor(0, 0, 0, int(255 * 0.08 * m_lift / 4)));
        }
    }
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    painter.fillPath(shape, Theme::card().resolve(colours));
    const qreal border = 1 + 0.5 * m_lift;
    // The colour switches at half lift and is not blended. Keyboard focus shows the accent edge
    // even at rest, though at the resting width of 1.
    const QColor edge =
        m_lift > 0.5 || hasFocus() ? Theme::accent().resolve(colours) : Theme::line().resolve(colours);
    painter.setPen(QPen(edge, border));
    painter.drawRoundedRect(card.adjusted(border / 2, border / 2, -border / 2, -border / 2), 12, 12);

    const QRectF box(card.left() + starterPad, card.top() + starterPad, starterBox, starterBox);
    QPainterPath square;
    square.addRoundedRect(box, 8, 8);
    painter.fillPath(square, Theme::accentSoft().resolve(colours));
    SymbolImage::draw(painter, m_symbol, box, 14, Theme::accentInk().resolve(colours));

    const qreal left = box.right() + starterGap;
    // Equals `detailWidth` for the widget's width, so the detail wraps here as it did when the
    // height was computed.
    const qreal width = card.right() - starterPad - left;
    const QFontMetricsF questionMetrics(starterQuestionFont());
    painter.setFont(starterQuestionFont());
    painter.setPen(Theme::ink().resolve(colours));
    // The question is cut with an ellipsis and never wraps, which is why `heightForWidth` counts a
    // single line for it.
    painter.drawText(QRectF(left, box.top(), width, questionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     questionMetrics.elidedText(text(), Qt::ElideRight, width));
    painter.setFont(starterDetailFont());
    painter.setPen(Theme::muted().resolve(colours));
    painter.drawText(QRectF(left, box.top() + questionMetrics.height() + 2, width, 1e4),
                     Qt::TextWordWrap | Qt::AlignLeft, m_detail);
}

} // namespace tessel::calendar
