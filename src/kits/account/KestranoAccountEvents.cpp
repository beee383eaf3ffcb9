/*
 * Makes one notifier on first use and keeps it for the process.
 */
#include "kits/account/KestranoAccountEvents.h"

#include <QCoreApplication>

namespace tessel {

KestranoAccountEvents &KestranoAccountEvents::shared()
{
    static KestranoAccountEvents *events = [] {
        auto *created = new KestranoAccountEvents;
        // The first caller may be on another thread; queued notices need the application's.
        if (QCoreApplication *app = QCoreApplication::instance()) created->moveToThread(app->thread());
        return created;
    }();
    return *events;
}

} // namespace tessel
