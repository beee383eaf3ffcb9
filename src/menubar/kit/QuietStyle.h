#pragma once

#include <QAbstractButton>

namespace tessel::menubar {

// The alert card's "Open event" button: an underlined label in 15 medium ink2, 12 of inset each
// side and at least 44 high, the whole rectangle taking clicks; 0.7 opaque while pressed.
// Never takes the keyboard focus.
class QuietStyle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit QuietStyle(const QString &label, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    // Every length (type, padding, height) times `scale`: a card that shrinks to fit its screen.
    void setScale(qreal scale);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_scale = 1;
};

} // namespace tessel::menubar
