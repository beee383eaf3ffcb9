#pragma once

#include "menubar/clock/StatusButton.h"

#include <QPointer>

class QSystemTrayIcon;

namespace tessel::menubar {

// The tray icon as the clock's button: the face becomes the icon's pixmap, the tool tip its tool tip.
// An XEmbed tray gives the icon a square slot (and one not yet docked counts as square), so the
// square faces become the icon, every size of them, for Qt to pick the one the slot needs.
// Lives as a child of the tray icon, and goes with it.
class TrayStatusButton : public StatusButton
{
    Q_OBJECT
public:
    explicit TrayStatusButton(QSystemTrayIcon *tray);

    void setImage(const QImage &image) override;
    void setToolTip(const QString &text) override;
    [[nodiscard]] bool square() const override;
    void setSquareImages(const QList<QImage> &images) override;

private:
    QPointer<QSystemTrayIcon> m_tray;
};

} // namespace tessel::menubar
