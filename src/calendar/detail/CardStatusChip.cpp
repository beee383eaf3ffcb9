/*
 * Shows one answer as a capsule whose text and symbol are looked up from the answer whenever they
 * are needed. setAnswer() is the one way to change it and refreshes the accessible name,
 * visibility, layout and painting together. sizeHint() defines the capsule's measurements, and
 * paintEvent() places the symbol and text by the same constants, so the two must stay in step.
 */
#include "calendar/detail/CardStatusChip.h"

#include "calendar/detail/CardSymbols.h"
#include "calendar/look/Theme.h"
#include "platform/Appearance.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tessel::calendar {

CardStatusChip::CardStatusChip(CardAnswer answer, QWidget *parent) : QWidget(parent), m_answer(answer)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // Colours are resolved during painting, so a repaint is all that an appearance change needs.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    // The member is already set; this call applies the accessible name and the visibility that
    // depend on it.
    setAnswer(answer);
}

void CardStatusChip::setAnswer(CardAnswer answer)
{
    m_answer = answer;
    const std::optional<CardAnswer::Chip> chip = m_answer.chip();
    setAccessibleName(chip ? chip->text : QString());
    setVisible(chip.has_value());
    updateGeometry();
    update();
}

QFont CardStatusChip::chipFont() const
{
    return Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
}

QSize CardStatusChip::sizeHint() const
{
    const std::optional<CardAnswer::Chip> chip = m_answer.chip();
    if (!chip) return {0, 0};
    const QFontMetricsF metrics(chipFont());
    // The fixed parts add up to 10 + 14 + 5 + 10 = 39, so a text 100 wide gives 139. The height is
    // 10 more than the taller of text line and symbol. Rounding up below keeps fractional text
    // widths from being cut.
    const qreal width = padX + symbolSize + symbolGap + metrics.horizontalAdvance(chip->text) + padX;
    const qreal height = padY + std::max(metrics.height(), symbolSize) + padY;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void CardStatusChip::paintEvent(QPaintEvent *)
{
    const std::optional<CardAnswer::Chip> chip = m_answer.chip();
    if (!chip) return;
    const CardAnswer::Case kind = m_answer.value();
    const bool invited = kind == CardAnswer::Case::invited;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSize ideal = sizeHint();
    // The capsule keeps its ideal size even if the widget is given more: it stays at the left edge
    // and is centred vertically.
    const QRectF capsule(0, (height() - ideal.height()) / 2.0, ideal.width(), ideal.height());
    const qreal radius = capsule.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush((invited ? Theme::accentSoft() : Theme::raised()).resolve(this));
    p.drawRoundedRect(capsule, radius, radius);

    if (!invited) {
        const bool dotted = kind == CardAnswer::Case::optional;
        const qreal width = dotted ? 1.4 : 1.0;
        QPen pen((dotted ? Theme::muted() : Theme::line()).resolve(this), width);
        if (dotted) {
            // Dashes of 0.1 with round caps read as dots; Qt counts the pattern in pen widths.
            pen.setCapStyle(Qt::RoundCap);
            // At a width of 1.4 the round caps add 0.7 to each end of a 0.1 dash, which makes dots
            // 1.5 long, repeated every 3.5 with 2 clear between them.
            pen.setDashPattern({0.1 / width, 3.4 / width});
        }
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the outline moves in by half its width to stay within the
        // capsule and the widget.
        const QRectF inset = capsule.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        p.drawRoundedRect(inset, inset.height() / 2, inset.height() / 2);
    }

    const QColor ink = (invited ? Theme::accentInk() : Theme::ink2()).resolve(this);
    const QRectF symbolBox(capsule.left() + padX, capsule.top(), symbolSize, capsule.height());
    CardSymbols::draw(p, chip->symbol, symbolBox, symbolSize, ink);
    p.setFont(chipFont());
    p.setPen(ink);
    // Starts 10 + 14 + 5 = 29 from the capsule's left edge and stops padX before its right, which
    // leaves the text the width that sizeHint() measured.
    const QRectF textBox(symbolBox.right() + symbolGap, capsule.top(),
                         capsule.right() - padX - symbolBox.right() - symbolGap, capsule.height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, chip->text);
}

} // namespace tessel::calendar
