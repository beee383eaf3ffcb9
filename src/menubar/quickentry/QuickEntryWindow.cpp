/*
 * A frameless tool window that hides when it loses activation or gets Escape, follows a
 * left-button drag and shapes its corners on each resize. Moves and resizes go to a callback after
 * the base class has handled them, and the controller uses it to hold the top edge.
 */
#include "menubar/quickentry/QuickEntryWindow.h"

#include "platform/Compositor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>

namespace tessel::menubar {

QuickEntryWindow::QuickEntryWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("QuickEntryWindow"));
    setWindowTitle(QStringLiteral("Quick Entry"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

bool QuickEntryWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        // A menu or popup of its own takes the keyboard without the window losing its place.
        QWidget *popup = QApplication::activePopupWidget();
        // isAncestorOf stops at window borders and a popup is usually a window itself, so the
        // popup's parent is compared as well: this window or a widget inside it.
        const bool own = popup && (isAncestorOf(popup) || popup->parentWidget() == this ||
                                   (popup->parentWidget() && isAncestorOf(popup->parentWidget())));
        if (!own) hide();
    }
    return QWidget::event(event);
}

void QuickEntryWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuickEntryWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The pointer's offset inside the window: a press at (520, 210) on a window at (490, 198)
        // stores (30, 12), and each move subtracts it to keep that point under the pointer.
        m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void QuickEntryWindow::mouseMoveEvent(QMouseEvent *event)
{
    // The flag outlives the release, so the held button is what tells a drag from a plain move.
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragFrom);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void QuickEntryWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (onGeometry) onGeometry(false);
}

void QuickEntryWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Without a compositor the clear corners would show black: the window is cut to its rounded shape.
    if (Compositor::running(screen())) {
        // Removes a mask left by an earlier resize made while no compositor ran.
        clearMask();
    } else {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    if (onGeometry) onGeometry(true);
}

} // namespace tessel::menubar
