#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace tessel::menubar {

// The kit's switch: a 40 by 24 capsule track (accent when on, line colour when off) with a white knob
// that slides over 0.15 seconds. It is a checkable button, so assistive technology sees a toggle; the
// owner binds it by setting `checked` and listening to `toggled`.
class GoldSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit GoldSwitch(bool on, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {40, 24}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // 0 with the knob at the leading end, 1 at the trailing end.
    [[nodiscard]] qreal knobPosition() const { return m_position; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation m_slide;
    qreal m_position = 0;
};

} // namespace tessel::menubar
