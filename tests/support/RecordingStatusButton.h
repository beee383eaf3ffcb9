#pragma once

#include "menubar/clock/StatusButton.h"

#include <QImage>
#include <QList>
#include <QString>

namespace tessel::test {

// A tray host that keeps what the clock gave it. `squareSlot` makes it a host with a square slot, which
// takes the square faces and a label beside them.
class RecordingStatusButton : public menubar::StatusButton
{
public:
    explicit RecordingStatusButton(bool squareSlot = false) : m_square(squareSlot) {}
    void setImage(const QImage &i) override { image = i; }
    void setToolTip(const QString &text) override { toolTip = text; }
    [[nodiscard]] bool square() const override { return m_square; }
    void setSquareImages(const QList<QImage> &list) override { images = list; }
    void setLabel(const QString &text, const QString &g) override
    {
        label = text;
        guide = g;
    }

    QImage image;
    QList<QImage> images;
    QString toolTip;
    QString label;
    QString guide;

private:
    bool m_square = false;
};

} // namespace tessel::test
