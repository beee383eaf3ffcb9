/*
 * Owns the life of one corner window: `present` wraps a content widget in it and starts a
 * single-shot timer, `hover` stops or restarts that timer, and the timer or a caller ends in
 * `dismiss`. The window owns both the content and the timer, so deleting it frees all three.
 */
#include "kits/update/RKUpdateToastSlot.h"

#include "platform/Activation.h"
#include "platform/Compositor.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace tessel {

void RKUpdateToastSlot::present(QWidget *content)
{
    auto *window = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // Without a compositor the rounded corners would show black: the plate is then square.
    if (Compositor::running()) window->setAttribute(Qt::WA_TranslucentBackground);
    window->setObjectName(m_objectName);
    Activation::markNonActivatingPanel(window);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(window);
    layout->addWidget(content);
    window->adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1: in an area 1920 wide from 0, a window
        // 300 wide lands at x = 1919 + 1 - 300 - 24 = 1596.
        window->move(area.right() + 1 - window->width() - inset,
                     area.bottom() + 1 - window->height() - inset);
    }
    m_panel = window;
    m_content = content;
    window->show();
    scheduleDismiss();
}

void RKUpdateToastSlot::scheduleDismiss()
{
    if (!m_panel) return;
    if (!m_timer) {
        m_timer = new QTimer(m_panel);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_panel, [this] { dismiss(); });
    }
    // Starting a running timer restarts it, so the countdown always has its full length.
    m_timer->start(m_afterMs);
}

void RKUpdateToastSlot::hover(bool inside)
{
    if (!inside) {
        scheduleDismiss();
        return;
    }
    if (m_timer) m_timer->stop();
}

void RKUpdateToastSlot::dismiss()
{
    if (m_timer) m_timer->stop();
    QWidget *window = m_panel;
    // Cleared before hiding, so the slot is free at once and a leave event caused by the hiding
    // finds no panel to schedule for.
    m_panel = nullptr;
    m_content = nullptr;
    m_timer = nullptr;
    if (window) {
        window->hide();
        // Deferred, because this can run inside a signal from the window's own timer or close
        // button.
        window->deleteLater();
    }
}

void RKUpdateToastSlot::paintPlate(QWidget *view)
{
    QPainter painter(view);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor window = view->palette().color(QPalette::Window);
    const bool dark = window.lightness() < 128;
    QPainterPath path;
    const qreal radius = Compositor::running(view->screen()) ? 10 : 0;
    // The half-pixel inset centres the 1 px outline on whole pixels.
    path.addRoundedRect(QRectF(view->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, dark ? window.lighter(135) : QColor(Qt::white));
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 38), 1));
    painter.drawPath(path);
}

} // namespace tessel
