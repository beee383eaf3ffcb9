#pragma once

#include <QColor>
#include <QProxyStyle>

class QPushButton;

namespace tessel {

// The update kit's primary button: its label in white, 13 pt semibold, on a capsule filled with a
// legible version of `fill` (0.8 opacity while pressed), 18 px in from the sides and 7 from top and
// bottom. Set on a push button with `apply`; the button owns the style.
class RKUpdatePrimaryButtonStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit RKUpdatePrimaryButtonStyle(const QColor &fill);
    static void apply(QPushButton *button, const QColor &fill);

    [[nodiscard]] QColor fill() const { return m_fill; }
    // `colour` darkened 4 % toward black at a time (at most 40 times) until white text on it has a
    // contrast of at least 4.6:1; a colour already that dark is returned unchanged.
    [[nodiscard]] static QColor legible(const QColor &colour);
    [[nodiscard]] static double contrastWithWhite(const QColor &colour);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    [[nodiscard]] QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                         const QWidget *widget) const override;

private:
    QColor m_fill;
};

} // namespace tessel
