/*
 * Picks the window at the time of the call, so one closed meanwhile is skipped; null when no
 * top-level widget exists.
 */
#include "kits/account/KestranoAnchor.h"

#include <QApplication>
#include <QWidget>

namespace tessel {

QWidget *KestranoAnchor::resolved() const
{
    if (window) return window;
    if (QWidget *active = QApplication::activeWindow()) return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (!windows.isEmpty()) return windows.first();
    return nullptr;
}

} // namespace tessel
