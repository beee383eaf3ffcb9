/*
 * Drives one floating window through its showings. The first showing builds it with its content;
 * each one announces itself to the shared model, works out a position, maps the window and asks
 * for the keyboard, with a few timed retries. The window reports its moves and resizes back
 * through a callback, and one remembered top edge decides whether it is put back or its new place
 * is adopted.
 */
#include "menubar/quickentry/QuickEntry.h"

#include "calendar/entry/QuickEntryPanel.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/quickentry/QuickEntryWindow.h"
#include "menubar/quickentry/TesselQuickEntryModel.h"
#include "menubar/quickentry/TesselQuickEntryView.h"
#include "platform/Activation.h"
#include "platform/Clock.h"
#include "platform/InputFocus.h"
#include "platform/WindowHints.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tessel::menubar {

QuickEntry &QuickEntry::shared()
{
    static QuickEntry entry;
    return entry;
}

void QuickEntry::make()
{
    m_window = new QuickEntryWindow;
    auto *column = new QVBoxLayout(m_window);
    column->setContentsMargins(0, 0, 0, 0);
    // The window is held at its layout's size hint, so content that grows or shrinks resizes it
    // and reaches followGeometry as a resize.
    column->setSizeConstraint(QLayout::SetFixedSize);
    m_view = new TesselQuickEntryView(m_window);
    column->addWidget(m_view);
    m_window->onGeometry = [this](bool resized) { followGeometry(resized); };
    // The shared model keeps the closure below, so it holds a guarded pointer: once the window is
    // destroyed, a call does nothing.
    QPointer<QuickEntryWindow> window = m_window;
    TesselQuickEntryModel::shared().close = [window] {
        if (window) window->hide();
    };
}

QRect QuickEntry::placeArea()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {0, 0, 1440, 900};
    return screen->availableGeometry();
}

void QuickEntry::show()
{
    if (!m_window) make();
    // Must come before the measuring below: the view rebuilds its content on the model's signal,
    // and the size has to be that of the new content.
    TesselQuickEntryModel::shared().willOpen();
    Stats::record(QStringLiteral("quickentry.open"), Clock::now().toUTC());
    ++m_shows;
    const QRect area = placeArea();
    m_window->adjustSize();
    const QSize size = m_window->sizeHint().isValid() ? m_window->sizeHint() : QSize(460, 180);
    // In an area of (0, 0, 1440, 900) the top is 198. A 460 wide window starts at 719 + 1 - 230 =
    // 490, which leaves 490 on both sides.
    m_top = area.top() + int(topShare * area.height());
    m_settling = true;
    m_window->setGeometry(QRect(QPoint(area.center().x() + 1 - size.width() / 2, m_top), size));
    m_window->show();
    m_settling = false;
    WindowHints::markStickyAbove(m_window->windowHandle(), false);
    takeKeyboard();
    // A window manager may pass over an activation asked for before the window is mapped: ask again
    // once it is on screen.
    for (const int ms : {40, 150, 400, 800})
        QTimer::singleShot(ms, m_window, [this] {
            // A retry does nothing once the window is hidden or active, so a success makes the
            // later ones idle.
            if (!m_window || !m_window->isVisible() || m_window->isActiveWindow()) return;
            // Shown again right after a hide, the window may still be the focus window while the
            // widgets' active window was cleared with the hide: nothing changes to set it again.
            if (QGuiApplication::focusWindow() == m_window->windowHandle()) {
                QApplication::setActiveWindow(m_window);
                if (m_view && m_view->panel())
                    m_view->panel()->field()->setFocus(Qt::ActiveWindowFocusReason);
                return;
            }
            takeKeyboard();
            InputFocus::take(m_window->windowHandle());
        });
    emit shown();
}

void QuickEntry::takeKeyboard()
{
    Activation::shared().activateWindow(m_window);
    if (m_view && m_view->panel()) m_view->panel()->field()->setFocus(Qt::ActiveWindowFocusReason);
}

void QuickEntry::toggle()
{
    if (isVisible())
        hide();
    else
        show();
}

void QuickEntry::hide()
{
    if (m_window) m_window->hide();
}

bool QuickEntry::isVisible() const
{
    return m_window && m_window->isVisible();
}

void QuickEntry::followGeometry(bool resized)
{
    if (m_settling || !m_window || !m_window->isVisible()) return;
    if (resized) {
        // The content grew or shrank: the top edge stays where it is.
        if (m_window->y() == m_top) return;
        // The move calls back into this method; the flag makes that nested call return at once.
        m_settling = true;
        m_window->move(m_window->x(), m_top);
        m_settling = false;
        return;
    }
    // A move outside the guarded sections counts as a drag, and later resizes return to this new
    // top.
    m_top = m_window->y();
}

} // namespace tessel::menubar
