/*
 * Draws the reference code and its copy symbol as one centred group on a capsule and sizes itself
 * to fit them. `sizeHint()` and `paintEvent()` both measure with `codeFont()` and `symbolSize()`
 * and use the same gap of 8, so a change to one has to be made in the other. Copying is left to
 * whoever handles the click and calls `setCopied()`.
 */
#include "kits/feedback/FeedbackCodeButton.h"

#include "kits/feedback/FeedbackLook.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace tessel {

FeedbackCodeButton::FeedbackCodeButton(QWidget *parent) : QAbstractButton(parent)
{
    // Reached with Tab only; a click does not take the focus from where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FeedbackCodeButton::setCode(const QString &code)
{
    setText(code);
    setAccessibleName(QStringLiteral("Copy reference code ") + code);
    // The fixed size policy makes the hint the button's size, so a new code has to announce a new
    // hint.
    updateGeometry();
    update();
}

void FeedbackCodeButton::setCopied(bool copied)
{
    if (m_copied == copied) return;
    m_copied = copied;
    update();
}

QString FeedbackCodeButton::symbolName() const
{
    return m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

QFont FeedbackCodeButton::codeFont() const
{
    // The system's fixed-pitch family, brought to the point size of the look's title style.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont sized = FeedbackLook::font(font(), FeedbackLook::TextStyle::title3, QFont::Bold);
    mono.setPointSizeF(sized.pointSizeF());
    mono.setWeight(QFont::Bold);
    return mono;
}

double FeedbackCodeButton::symbolSize() const
{
    // The line height of the footnote font, so the symbol grows with the text.
    return QFontMetricsF(FeedbackLook::font(font(), FeedbackLook::TextStyle::footnote, QFont::DemiBold))
        .height();
}

QSize FeedbackCodeButton::sizeHint() const
{
    const QFontMetrics metrics(codeFont());
    // A code 100 px wide with a symbol of 15.2 gives 100 + 8 + 16 + 36 = 160, with 18 px of
    // padding at each end.
    const int width = metrics.horizontalAdvance(text()) + 8 + int(std::ceil(symbolSize())) + 2 * 18;
    return {width, metrics.height() + 2 * 10};
}

void FeedbackCodeButton::paintEvent(QPaintEvent *)
{
    using namespace FeedbackLook;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double round = area.height() / 2;
    painter.setPen(QPen(withAlpha(resolve(primary), 0.08), 1));
    painter.setBrush(resolve(controlBackground));
    painter.drawRoundedRect(area, round, round);
    if (m_keyboardFocus) {
        painter.setPen(QPen(withAlpha(accent(), 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        // One pixel inside the border, with the radius reduced by as much to keep the curves
        // parallel.
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), round - 1, round - 1);
    }
    const QFont mono = codeFont();
    const QFontMetrics metrics(mono);
    const int textWidth = metrics.horizontalAdvance(text());
    const double symbol = symbolSize();
    const double total = textWidth + 8 + symbol;
    // In that 160 px button the group is 123.2 wide and starts at 80 - 61.6 = 18.4.
    const double left = area.center().x() - total / 2;
    painter.setFont(mono);
    painter.setPen(isDown() ? withAlpha(resolve(primary), 0.6) : resolve(primary));
    painter.drawText(QRectF(left, area.top(), textWidth + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    drawSymbol(painter, symbolName(), QRectF(left + textWidth + 8, area.top(), symbol, area.height()), symbol,
               m_copied ? accent() : resolve(secondary));
}

void FeedbackCodeButton::focusInEvent(QFocusEvent *event)
{
    // Decided anew each time focus arrives: focus that comes back because the window was activated
    // shows no ring, even if Tab had set it before.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void FeedbackCodeButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

} // namespace tessel
