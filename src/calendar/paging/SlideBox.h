#pragma once

#include <QObject>

namespace tessel::calendar {

// A shared horizontal slide offset that views observe: `xChanged` fires only when the value really
// changes, so repeated writes of one offset during a gesture cost nothing. Owned by the grid that
// slides; main thread.
class SlideBox : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double x READ x WRITE setX NOTIFY xChanged)
public:
    explicit SlideBox(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] double x() const { return m_x; }
    void setX(double x);

signals:
    void xChanged(double x);

private:
    double m_x = 0.0;
};

} // namespace tessel::calendar
