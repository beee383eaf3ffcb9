#pragma once

#include <QAbstractButton>

#include <functional>

namespace tessel::menubar {

// The kit's capsule button: accent-filled or soft, its title on one line at its ideal width (a long
// title widens the button). While pressed the face shrinks to 97 percent and darkens a little.
class GoldButton : public QAbstractButton
{
    Q_OBJECT
public:
    GoldButton(const QString &title, bool filled, std::function<void()> action, QWidget *parent = nullptr);
    [[nodiscard]] bool filled() const { return m_filled; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_filled;
};

} // namespace tessel::menubar
