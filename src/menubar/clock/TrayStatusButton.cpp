#include "menubar/clock/TrayStatusButton.h"

#include "menubar/clock/SquareFace.h"

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace tessel::menubar {

TrayStatusButton::TrayStatusButton(QSystemTrayIcon *tray) : StatusButton(tray), m_tray(tray) {}

void TrayStatusButton::setImage(const QImage &image)
{
    if (m_tray) m_tray->setIcon(QIcon(QPixmap::fromImage(image)));
}

bool TrayStatusButton::square() const
{
    return !m_tray || SquareFace::squareSlot(m_tray->geometry().size());
}

void TrayStatusButton::setSquareImages(const QList<QImage> &images)
{
    if (!m_tray) return;
    QIcon icon;
    for (const QImage &image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    m_tray->setIcon(icon);
}

void TrayStatusButton::setToolTip(const QString &text)
{
    if (m_tray) m_tray->setToolTip(text);
}

} // namespace tessel::menubar
