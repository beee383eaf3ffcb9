/*
 * Builds pixel-sized fonts and sets up and measures plain label buttons, so that callers can size
 * a button with the same font they paint it in.
 */
#include "menubar/kit/AlertLook.h"

#include <QAbstractButton>
#include <QFontMetricsF>

#include <cmath>

namespace tessel::menubar {

QFont AlertLook::font(qreal px, QFont::Weight weight)
{
    QFont f;
    f.setPixelSize(qRound(px));
    f.setWeight(weight);
    return f;
}

void AlertLook::setUpLabelButton(QAbstractButton &button, const QString &label)
{
    button.setText(label);
    button.setAccessibleName(label);
    button.setFocusPolicy(Qt::NoFocus);
    button.setCursor(Qt::PointingHandCursor);
}

QSize AlertLook::labelButtonSize(const QFont &font, const QString &text, qreal padX, qreal minHeight)
{
    const QFontMetricsF fm(font);
    // Rounds up so no fraction of the text is cut: an advance of 40.2 with 18 each side is 76.2,
    // which becomes 77.
    return QSize(int(std::ceil(fm.horizontalAdvance(text) + 2 * padX)),
                 int(std::ceil(std::max(minHeight, fm.height()))));
}

} // namespace tessel::menubar
