#pragma once

#include <QWidget>

namespace tessel::calendar {

// A 1-pixel separator in `line`, as wide as it is given; hidden from accessibility. Main thread.
class Hairline : public QWidget
{
    Q_OBJECT
public:
    explicit Hairline(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel::calendar
