#pragma once

#include "menubar/kit/PressAnimation.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QSizeF>

namespace tessel::menubar {

// The join buttons of the alert card and banner: a filled capsule with its label. While pressed
// the whole shrinks to 0.97 about its centre and darkens by 0.05, easing out over 0.12 s each way.
// The alerts never give it the keyboard focus (their keys belong to the alert's panel); where a
// view does (the tray panel), it shows the focus ring, the capsule drawn inside it.
class PressStyle : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        QFont font;
        QColor text;
        QColor fill;
        QSizeF minFrame; // the label's frame at least this big ...
        qreal padX = 0;  // ... plus this inset on each side
        qreal padY = 0;
    };

    PressStyle(const QString &label, const Look &look, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    // A new look (a card that shrinks to fit its screen draws its button smaller).
    void setLook(const Look &look);
    // 0 at rest, 1 fully pressed; follows the press with the eased animation.
    [[nodiscard]] qreal pressAmount() const { return m_press.amount(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    PressAnimation m_press;
};

} // namespace tessel::menubar
