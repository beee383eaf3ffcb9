/*
 * Keeps a session-bus subscription for as long as the object lives: the constructor subscribes,
 * the destructor unsubscribes if that worked, and the slot starts a check for a matching name.
 */
#include "kits/update/RKUpdateNotificationListener.h"

#include "kits/update/RKUpdateCheck.h"
#include "kits/update/RKUpdateLog.h"
#include "kits/update/RKUpdateState.h"

#include <QDBusConnection>

namespace tessel {

RKUpdateNotificationListener::RKUpdateNotificationListener(QObject *parent) : QObject(parent)
{
    // The slot is looked up by its signature text, so renaming it or changing its parameter still
    // compiles but leaves m_listening false.
    m_listening = QDBusConnection::sessionBus().connect(
        QString(), QString::fromLatin1(path), QString::fromLatin1(interface), QString::fromLatin1(member),
        this, SLOT(checkForUpdates(QString)));
}

RKUpdateNotificationListener::~RKUpdateNotificationListener()
{
    if (m_listening)
        QDBusConnection::sessionBus().disconnect(QString(), QString::fromLatin1(path),
                                                 QString::fromLatin1(interface), QString::fromLatin1(member),
                                                 this, SLOT(checkForUpdates(QString)));
}

void RKUpdateNotificationListener::checkForUpdates(const QString &name)
{
    if (name != RKUpdate::backgroundCheckNotification()) return;
    RKUpdate::trace(QStringLiteral("background check requested by notification"));
    // The second call asks the returned callable, so the switch is read when the signal arrives.
    if (RKUpdate::autoEnabled()()) RKUpdate::checkNow(false);
}

} // namespace tessel
