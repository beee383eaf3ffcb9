#pragma once

#include "menubar/kit/PressAnimation.h"

#include <QAbstractButton>

#include <functional>

namespace tessel::menubar {

// The kit's capsule button: accent-filled or soft, its title on one line at its ideal width (a long
// title widens the button). While pressed the face shrinks to 97 percent and darkens by 5 percent,
// easing out over 0.12 seconds each way. With the focus, Return presses it as Space does.
class GoldButton : public QAbstractButton
{
    Q_OBJECT
public:
    GoldButton(const QString &title, bool filled, std::function<void()> action, QWidget *parent = nullptr);
    [[nodiscard]] bool filled() const { return m_filled; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // 0 at rest, 1 fully pressed.
    [[nodiscard]] qreal pressAmount() const { return m_press.amount(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_filled;
    PressAnimation m_press;
};

} // namespace tessel::menubar
