/*
 * Creates the settings window on the first show, keeps it on screen and remembers its frame. Later
 * shows reuse the same widget, since closing only hides it. Placement happens in up to two passes:
 * one right after showing, and one when the event filter first sees that the window manager has
 * added its frame. The same filter saves the frame as the person moves, resizes or closes the
 * window.
 */
#include "menubar/settings/SettingsWindow.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/presence/AppPresence.h"
#include "menubar/settings/SettingsRoot.h"
#include "platform/Activation.h"
#include "platform/SavedFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace tessel::menubar {

SettingsWindow &SettingsWindow::shared()
{
    static SettingsWindow window;
    return window;
}

SettingsWindow::SettingsWindow()
{
    // The model can change tab before the window is built, hence the check; show() sets the title
    // itself for that case.
    connect(&m_model, &SettingsModel::tabChanged, this, [this](SettingsTab tab) {
        if (m_root) m_root->setWindowTitle(SettingsTabs::title(tab));
    });
}

QWidget *SettingsWindow::window() const
{
    return m_root;
}

void SettingsWindow::build()
{
    m_root = new SettingsRoot(m_model);
    m_root->setWindowFlag(Qt::Window);
    // The widget must survive a close, because show() reuses m_root and would otherwise have to
    // build it again.
    m_root->setAttribute(Qt::WA_DeleteOnClose, false);
    // Closing this window, even as the last one open, must not end the application.
    m_root->setAttribute(Qt::WA_QuitOnClose, false);
    m_root->resize(defaultWidth, defaultHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), m_root->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_root->move(frame.topLeft());
    }
    // Applied after centring so that a saved frame wins; without one the centred default stays.
    if (const auto saved = SavedFrame::load(QString::fromLatin1(frameKey))) m_root->setGeometry(*saved);
    fitToScreen();
    m_root->installEventFilter(this);
    m_placed = true;
}

void SettingsWindow::fitToScreen()
{
    const QList<QRect> screens = SavedFrame::screenAreas();
    if (screens.isEmpty()) return;
    const QRect inner = m_root->geometry();
    // A hidden window has no frame to measure, so outer equals inner and the decoration comes out
    // as zero.
    const QRect outer = m_root->isVisible() ? m_root->frameGeometry() : inner;
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // The fitting works on the frame including its decoration, which is taken off again before the
    // geometry is set.
    const QRect frame = SavedFrame::fitted(inner.marginsAdded(decoration), screens);
    // On a screen smaller than the window's minimum the minimum gives way and the page scrolls.
    QSize room = frame.size();
    for (const QRect &screen : screens)
        if (screen.contains(frame.center())) {
            room = screen.size();
            break;
        }
    // With a 30-high title bar and thin borders of 0, an area of 1280 by 800 leaves 1280 by 770
    // for the content.
    room -= QSize(decoration.left() + decoration.right(), decoration.top() + decoration.bottom());
    // Must come before setGeometry, which would not shrink the widget below its minimum size.
    m_root->fitMinimumTo(room);
    const QRect placed = frame.marginsRemoved(decoration);
    if (placed != inner) m_root->setGeometry(placed);
}

void SettingsWindow::saveFrame() const
{
    if (!m_placed || !m_root) return;
    // A minimised or maximised geometry is not stored, so the last normal frame remains the saved
    // one.
    if (m_root->isMinimized() || m_root->isMaximized()) return;
    SavedFrame::save(QString::fromLatin1(frameKey), m_root->geometry());
}

bool SettingsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_root) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Paint:
    case QEvent::WindowActivate:
        // The window manager's frame is known only once it has framed the window: fit again then, so
        // the title bar never lands off a small screen.
        if (m_fitPending && m_root->frameGeometry() != m_root->geometry()) {
            m_fitPending = false;
            // Put off until the current event is finished, so the geometry is not changed from
            // within its own move or resize handling. The window may have been hidden or destroyed
            // by then, so both are checked again.
            QTimer::singleShot(0, this, [this] {
                if (m_root && m_root->isVisible()) fitToScreen();
            });
        }
        if (event->type() != QEvent::Paint && event->type() != QEvent::WindowActivate && m_root->isVisible())
            saveFrame();
        break;
    case QEvent::Close:
        saveFrame();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void SettingsWindow::show(std::optional<SettingsTab> tab)
{
    if (tab) m_model.setTab(*tab);
    if (!m_root) build();
    m_root->setWindowTitle(SettingsTabs::title(m_model.tab()));
    Stats::record(QStringLiteral("settings.open"));
    // Read before show(), which makes the window visible; one that was already open keeps its
    // place and is not fitted again.
    const bool wasVisible = m_root->isVisible();
    m_root->show();
    if (!wasVisible) {
        fitToScreen();
        m_fitPending = true;
    }
    Activation::shared().activateWindow(m_root);
    AppPresence::shared().windowsChanged();
    AppPresence::shared().applyPolicy();
}

} // namespace tessel::menubar
