#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QAbstractButton;

namespace tessel::menubar {

// What the alert card's and banner's texts and buttons share: the application font at a pixel size,
// and the set-up and size of a button that is a label on its own. Main thread.
namespace AlertLook {
// The application's default font at `px` pixels (rounded) and `weight`.
[[nodiscard]] QFont font(qreal px, QFont::Weight weight = QFont::Normal);
// Gives `button` its label (also as its accessible name), a pointing hand and no keyboard focus.
void setUpLabelButton(QAbstractButton &button, const QString &label);
// The size of `text` in `font` with `padX` each side, at least `minHeight` high.
[[nodiscard]] QSize labelButtonSize(const QFont &font, const QString &text, qreal padX, qreal minHeight);
} // namespace AlertLook

} // namespace tessel::menubar
