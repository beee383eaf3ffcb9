#include "menubar/clock/TrayStatusButton.h"

#include "menubar/clock/SquareFace.h"

#include <QApplication>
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
    if (!m_tray) return true;
    // An XEmbed tray's icon is a top-level widget of its own, and its size is known here; the icon's
    // geometry asks the X server where it sits, a round trip on every face drawn. With one such icon
    // in the process, its widget is this icon's.
    const QWidget *slot = nullptr;
    int icons = 0;
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->inherits("QSystemTrayIconSys")) continue;
        slot = widget;
        ++icons;
    }
    if (icons == 1 && slot->isVisible()) return SquareFace::squareSlot(slot->size());
    return SquareFace::squareSlot(m_tray->geometry().size());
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
