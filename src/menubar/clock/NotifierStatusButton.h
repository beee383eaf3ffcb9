#pragma once

#include "menubar/clock/StatusButton.h"

#include <QPointer>

namespace tessel {
class StatusNotifierItem;
}

namespace tessel::menubar {

// The StatusNotifierItem as the clock's button: hosts draw its icon as a square, so the square faces
// become its icons (every size, the host picks); the face's text becomes its label; the tool tip's
// first line its tool tip title and the rest its description. Lives as a child of the item.
class NotifierStatusButton : public StatusButton
{
    Q_OBJECT
public:
    explicit NotifierStatusButton(StatusNotifierItem *item);

    void setImage(const QImage &image) override;
    void setToolTip(const QString &text) override;
    [[nodiscard]] bool square() const override { return true; }
    void setSquareImages(const QList<QImage> &images) override;
    void setLabel(const QString &text, const QString &guide) override;

private:
    QPointer<StatusNotifierItem> m_item;
};

} // namespace tessel::menubar
