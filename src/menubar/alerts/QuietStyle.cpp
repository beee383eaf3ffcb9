/*
 * Draws a text-only button: an underlined label without frame or fill, dimmed while pressed.
 * Measuring and painting take the same font, so the size asked for matches the text drawn.
 */
#include "menubar/alerts/QuietStyle.h"

#include "menubar/shell/Theme.h"

#include <QPainter>

#include <cmath>

namespace tessel::menubar {

namespace {
constexpr qreal quietPadX = 12;
constexpr qreal quietMinHeight = 44;

QFont quietFont()
{
    QFont f;
    f.setPixelSize(15);
    f.setWeight(QFont::Medium);
    f.setUnderline(true);
    return f;
}
} // namespace

QuietStyle::QuietStyle(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize QuietStyle::sizeHint() const
{
    const QFontMetricsF fm(quietFont());
    // Padding counts on both sides: a label 60.2 wide gives 60.2 + 24 = 84.2, rounded up to 85.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 2 * quietPadX)),
                 int(std::ceil(std::max(quietMinHeight, fm.height()))));
}

void QuietStyle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setOpacity(isDown() ? 0.7 : 1.0);
    p.setFont(quietFont());
    p.setPen(Theme::Alert::ink2());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

} // namespace tessel::menubar
