#pragma once

#include "platform/DynamicColor.h"

#include <QWidget>

class QLabel;

namespace tessel::calendar {

// A rounded card fill behind a block of the event card (the time-zone box, a copy's row), with a
// 1-point line around it when asked. Also the card's one maker of plain-text labels. Main thread.
class CardPlate : public QWidget
{
    Q_OBJECT
public:
    CardPlate(int radius, bool outline, QWidget *parent = nullptr);

    // A plain-text label in `font`, its ink following `role` through theme changes.
    [[nodiscard]] static QLabel *label(const QString &text, const QFont &font, const DynamicColor &role,
                                       QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius;
    bool m_outline;
};

} // namespace tessel::calendar
