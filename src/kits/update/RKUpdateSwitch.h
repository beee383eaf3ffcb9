#pragma once

#include <QAbstractButton>

namespace tessel {

// The update kit's on/off switch: a checkable button drawn as a track with a knob, filled with the
// palette's highlight when on and greyed while disabled (it keeps its value when disabled).
class RKUpdateSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit RKUpdateSwitch(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {36, 20}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel
