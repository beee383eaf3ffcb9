#pragma once

#include "platform/DynamicColor.h"

#include <QWidget>

class QPainter;

namespace tessel::calendar {

// One symbol of the event card ("video", "mappin.and.ellipse", "checkmark.circle.fill") drawn
// `size` points square in a colour role, centred in a frame `frameWidth` wide. Hidden from
// accessibility: the row it sits in says what it means. Main thread.
class DetailSymbol : public QWidget
{
    Q_OBJECT
public:
    DetailSymbol(const QString &name, qreal size, const DynamicColor &role, int frameWidth = 0,
                 QWidget *parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    // Draws a named symbol in `box`; false when none is bundled by that name.
    static bool draw(QPainter &painter, const QString &name, const QRectF &box, qreal size,
                     const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    qreal m_size;
    DynamicColor m_role;
};

} // namespace tessel::calendar
