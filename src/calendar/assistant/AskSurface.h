#pragma once

#include "platform/DynamicColor.h"

#include <QWidget>

#include <optional>

namespace tessel::calendar {

// A plain surface of the Ask-AI sheet: a rounded rectangle of one colour role with an optional
// border inside its edge, holding whatever layout is put on it. The roles resolve at paint time.
class AskSurface : public QWidget
{
    Q_OBJECT
public:
    AskSurface(DynamicColor fill, qreal radius, QWidget *parent = nullptr);

    void setFill(DynamicColor fill);
    // No colour: no border.
    void setBorder(std::optional<DynamicColor> color, qreal width = 1);
    [[nodiscard]] qreal borderWidth() const { return m_border ? m_borderWidth : 0; }
    [[nodiscard]] std::optional<DynamicColor> border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor m_fill;
    qreal m_radius;
    std::optional<DynamicColor> m_border;
    qreal m_borderWidth = 1;
};

} // namespace tessel::calendar
