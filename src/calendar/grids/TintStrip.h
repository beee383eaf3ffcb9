#pragma once

#include "platform/DynamicColor.h"

#include <QList>
#include <QWidget>

namespace tessel::calendar {

// The day tints under the week and day grid's hour rows: one full-height band per day of the
// three-page strip, each filled with the day's tint. Lives on a sliding strip; main thread.
class TintStrip : public QWidget
{
    Q_OBJECT
public:
    explicit TintStrip(QWidget *parent = nullptr);

    // One tint per day, the first day's band starting `gutter` points in, each `columnWidth` wide.
    void setTints(const QList<DynamicColor> &tints, double gutter, double columnWidth);
    [[nodiscard]] const QList<DynamicColor> &tints() const { return m_tints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<DynamicColor> m_tints;
    double m_gutter = 0;
    double m_columnWidth = 0;
};

} // namespace tessel::calendar
