/*
 * Passes a position request to a client made by a module loaded on first need, and turns the
 * client's answer into a `located` or `failed` signal. `requestOne` sets `m_asking` and `answer`
 * clears it before emitting, so a slot may ask again at once. When `ensureSource` leaves
 * `m_client` null, a request ends in `noBackend`.
 */
#include "platform/GeoCluePositionSource.h"

#include "platform/OnDemandModule.h"

#include <QTimer>

namespace tessel {

GeoCluePositionSource::GeoCluePositionSource() = default;

GeoCluePositionSource::~GeoCluePositionSource() = default;

void GeoCluePositionSource::ensureSource()
{
    // One try for the object's life: a load that failed is not repeated.
    if (m_tried) return;
    m_tried = true;
    PositionModule *module =
        OnDemandModule::load<PositionModule>(QString::fromLatin1(moduleName), &m_backendError);
    if (!module) return;
    m_client = module->create(
        QString::fromLatin1(desktopId),
        [this](PositionModule::Outcome outcome, const PositionModule::Fix &fix) { answer(outcome, fix); });
    if (!m_client) m_backendError = QStringLiteral("Qt Positioning's geoclue2 plugin gave no source.");
}

void GeoCluePositionSource::answer(PositionModule::Outcome outcome, const PositionModule::Fix &fix)
{
    // An answer with no request pending is dropped.
    if (!m_asking) return;
    m_asking = false;
    switch (outcome) {
    case PositionModule::Outcome::located:
        emit located({GeoLocation{fix.lat, fix.lon, fix.timestamp}});
        return;
    case PositionModule::Outcome::denied:
        emit failed(Failure::denied);
        return;
    case PositionModule::Outcome::timeout:
        emit failed(Failure::timeout);
        return;
    case PositionModule::Outcome::other:
        emit failed(Failure::other);
        return;
    }
}

bool GeoCluePositionSource::hasBackend()
{
    ensureSource();
    return m_client != nullptr;
}

std::optional<GeoLocation> GeoCluePositionSource::lastKnown() const
{
    // Does not load the module, so before the first request or `hasBackend` call there is no fix.
    if (!m_client) return std::nullopt;
    const std::optional<PositionModule::Fix> fix = m_client->lastKnown();
    if (!fix) return std::nullopt;
    return GeoLocation{fix->lat, fix->lon, fix->timestamp};
}

void GeoCluePositionSource::requestOne()
{
    // A request made while one is pending adds nothing: its caller shares the coming signal.
    if (m_asking) return;
    m_asking = true;
    ensureSource();
    if (!m_client) {
        // Answered on a later turn, as a real request would be.
        QTimer::singleShot(0, this, [this] {
            m_asking = false;
            emit failed(Failure::noBackend);
        });
        return;
    }
    m_client->requestOne(requestTimeoutMs);
}

} // namespace tessel
