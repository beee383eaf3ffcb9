#pragma once

#include "calendar/look/Theme.h"
#include "platform/DynamicColor.h"

#include <QWidget>

#include <optional>

namespace tessel::calendar {

// A plain painted surface of the event sheets: a card (a fill in a rounded rectangle with a hairline
// border), a band, or a 1-pixel rule across its parent. What sits on it are its children. Main
// thread.
class SheetSurface : public QWidget
{
    Q_OBJECT
public:
    SheetSurface(const DynamicColor &fill, std::optional<DynamicColor> border, qreal radius,
                 QWidget *parent = nullptr);
    // A 1-pixel rule in the theme's line colour.
    [[nodiscard]] static SheetSurface *rule(QWidget *parent);

    void setFill(const DynamicColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor m_fill;
    std::optional<DynamicColor> m_border;
    qreal m_radius;
};

} // namespace tessel::calendar
