/*
 * Reduces Qt's reachability to one flag with a change signal. The system-backed subclass feeds the
 * base's setter at construction and again on each reachability change.
 */
#include "platform/NetworkPath.h"

#include <QNetworkInformation>

namespace tessel {

bool NetworkPath::satisfied() const
{
    return m_satisfied;
}

void NetworkPath::setSatisfied(bool satisfied)
{
    if (m_satisfied == satisfied) return;
    m_satisfied = satisfied;
    emit satisfiedChanged(satisfied);
}

namespace {
class SystemNetworkPath : public NetworkPath
{
public:
    explicit SystemNetworkPath(QObject *parent) : NetworkPath(parent)
    {
        // Without a backend nothing is connected, and the flag keeps its initial true.
        if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) return;
        QNetworkInformation *info = QNetworkInformation::instance();
        if (!info) return;
        const auto apply = [this](QNetworkInformation::Reachability r) {
            // Unknown, Local and Site count as satisfied too.
            setSatisfied(r != QNetworkInformation::Reachability::Disconnected);
        };
        apply(info->reachability());
        connect(info, &QNetworkInformation::reachabilityChanged, this, apply);
    }
};
} // namespace

NetworkPath *NetworkPath::system(QObject *parent)
{
    return new SystemNetworkPath(parent);
}

} // namespace tessel
