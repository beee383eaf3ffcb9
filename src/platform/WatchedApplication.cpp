/*
 * Brackets each main-thread event delivery with the stall watch's `enter` and `leave`, and passes
 * deliveries straight through when there is no watch or another thread calls.
 */
#include "platform/WatchedApplication.h"

#include <QAbstractEventDispatcher>
#include <QThread>

namespace tessel {

WatchedApplication::WatchedApplication(int &argc, char **argv)
    : QApplication(argc, argv), m_watch(StallWatch::fromEnvironment()),
      m_mainThread(QThread::currentThreadId())
{
    if (m_watch) m_watch->attach(QAbstractEventDispatcher::instance());
}

WatchedApplication::~WatchedApplication() = default;

bool WatchedApplication::notify(QObject *receiver, QEvent *event)
{
    if (!m_watch || QThread::currentThreadId() != m_mainThread) return QApplication::notify(receiver, event);
    // Deliveries nest when a handler runs its own event loop, so these calls pair up like
    // brackets.
    m_watch->enter(receiver, event);
    const bool handled = QApplication::notify(receiver, event);
    m_watch->leave();
    return handled;
}

} // namespace tessel
