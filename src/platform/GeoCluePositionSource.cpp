#include "platform/GeoCluePositionSource.h"

#include <QTimer>

#ifdef TESSEL_HAVE_POSITIONING
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#endif

namespace tessel {

#ifdef TESSEL_HAVE_POSITIONING
namespace {
std::optional<GeoLocation> geoClueLocation(const QGeoPositionInfo &info)
{
    if (!info.isValid() || !info.coordinate().isValid()) return std::nullopt;
    return GeoLocation{info.coordinate().latitude(), info.coordinate().longitude(), info.timestamp()};
}
} // namespace
#endif

GeoCluePositionSource::GeoCluePositionSource() = default;

GeoCluePositionSource::~GeoCluePositionSource() = default;

void GeoCluePositionSource::ensureSource()
{
    if (m_tried) return;
    m_tried = true;
#ifdef TESSEL_HAVE_POSITIONING
    QVariantMap parameters;
    parameters.insert(QStringLiteral("desktopId"), QString::fromLatin1(desktopId));
    m_source = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), parameters, this);
    if (!m_source) return;
    // A city-sized fix is enough for a forecast.
    m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) {
        if (!m_asking) return;
        m_asking = false;
        if (const std::optional<GeoLocation> fix = geoClueLocation(info))
            emit located({*fix});
        else
            emit failed(Failure::other);
    });
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this,
            [this](QGeoPositionInfoSource::Error error) {
                if (!m_asking) return;
                m_asking = false;
                switch (error) {
                case QGeoPositionInfoSource::AccessError:
                case QGeoPositionInfoSource::ClosedError:
                    emit failed(Failure::denied);
                    return;
                case QGeoPositionInfoSource::UpdateTimeoutError:
                    emit failed(Failure::timeout);
                    return;
                case QGeoPositionInfoSource::UnknownSourceError:
                case QGeoPositionInfoSource::NoError:
                    emit failed(Failure::other);
                    return;
                }
            });
#endif
}

bool GeoCluePositionSource::hasBackend()
{
    ensureSource();
    return !m_source.isNull();
}

std::optional<GeoLocation> GeoCluePositionSource::lastKnown() const
{
#ifdef TESSEL_HAVE_POSITIONING
    if (m_source) return geoClueLocation(m_source->lastKnownPosition(false));
#endif
    return std::nullopt;
}

void GeoCluePositionSource::requestOne()
{
    if (m_asking) return;
    m_asking = true;
    ensureSource();
    if (!m_source) {
        // Answered on a later turn, as a real request would be.
        QTimer::singleShot(0, this, [this] {
            m_asking = false;
            emit failed(Failure::noBackend);
        });
        return;
    }
#ifdef TESSEL_HAVE_POSITIONING
    m_source->requestUpdate(requestTimeoutMs);
#endif
}

} // namespace tessel
