#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// The on-off switch of the event sheets: a capsule track (the accent when on, the theme's line when
// off) with a round knob, and an optional text beside it that is part of the click. Tab reaches it,
// Space flips it, a focused switch draws the accent ring. Main thread.
class SheetSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    // `trackHeight` sets its size: 14 is the small switch, 20 the usual one.
    SheetSwitch(const QString &text, int trackHeight, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QRectF track() const;

    int m_trackHeight;
};

} // namespace tessel::calendar
