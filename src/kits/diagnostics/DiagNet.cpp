/*
 * Turns the platform's network reports into one short text that any thread can read. `start()`
 * moves the object to the application's thread, loads a backend if there is none, subscribes to
 * its change signals and calls `update()`, which works the text out with `typeFor()` and stores it
 * under `m_lock`. `type()` copies it out under the same lock.
 */
#include "kits/diagnostics/DiagNet.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace tessel {

DiagNet &DiagNet::shared()
{
    static DiagNet *net = new DiagNet;
    return *net;
}

QString DiagNet::typeFor(QNetworkInformation::Reachability reachability,
                         QNetworkInformation::TransportMedium medium, bool metered)
{
    using Medium = QNetworkInformation::TransportMedium;
    using Reach = QNetworkInformation::Reachability;
    QString word;
    // The medium outranks reachability: Wi-Fi that reports Disconnected still gives "wifi", and
    // reachability counts only when the medium is none of these three.
    if (medium == Medium::WiFi)
        word = QStringLiteral("wifi");
    else if (medium == Medium::Cellular)
        word = QStringLiteral("cellular");
    else if (medium == Medium::Ethernet)
        word = QStringLiteral("ethernet");
    else if (reachability == Reach::Online || reachability == Reach::Site || reachability == Reach::Local)
        word = QStringLiteral("other");
    else if (reachability == Reach::Disconnected)
        word = QStringLiteral("offline");
    else
        return QStringLiteral("unknown"); // the backend cannot tell yet
    if (metered) word += QStringLiteral(" expensive");
    return word;
}

void DiagNet::start()
{
    {
        // The lock ends with this block because `update()` below takes the same non-recursive
        // mutex.
        QMutexLocker lock(&m_lock);
        if (m_started) return;
        m_started = true;
    }
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info) return;
    connect(info, &QNetworkInformation::reachabilityChanged, this, &DiagNet::update);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &DiagNet::update);
    connect(info, &QNetworkInformation::isMeteredChanged, this, &DiagNet::update);
    // The signals report changes only, so the starting state is read here.
    update();
}

QString DiagNet::type() const
{
    QMutexLocker lock(&m_lock);
    return m_type;
}

void DiagNet::update()
{
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info) return;
    const QString word = typeFor(info->reachability(), info->transportMedium(), info->isMetered());
    QMutexLocker lock(&m_lock);
    m_type = word;
}

} // namespace tessel
