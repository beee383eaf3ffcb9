#pragma once

#include <QAbstractButton>

namespace tessel {

// An on/off switch tinted with the hub's accent: a 38 × 22 capsule with a white knob. Its text is not
// drawn; it is the switch's accessible name. Main thread.
class FeedbackSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FeedbackSwitch(const QString &accessibleLabel, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel
