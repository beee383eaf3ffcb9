/*
 * Gets the device's position through Qt Positioning's geoclue2 source and reports it through one
 * answer callback. create() makes the source and wraps it in a client; requestOne() starts a
 * request, and the source's signals later turn into a located, denied, timeout or other outcome.
 * lastKnown() stands apart: it returns the source's last position directly and does not call the
 * callback.
 */
#include "modules/geoclue/GeoClueModule.h"

#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QVariantMap>

namespace tessel {

namespace {

std::optional<PositionModule::Fix> geoClueFix(const QGeoPositionInfo &info)
{
    if (!info.isValid() || !info.coordinate().isValid()) return std::nullopt;
    return PositionModule::Fix{info.coordinate().latitude(), info.coordinate().longitude(), info.timestamp()};
}

// One Qt Positioning source, owned by the client; its signals come on the main thread.
class GeoClueClient : public PositionModule::Client
{
public:
    // Takes ownership of the source, which must not be null because it is used at once.
    GeoClueClient(QGeoPositionInfoSource *source, PositionModule::Answer answer)
        : m_source(source), m_answer(std::move(answer))
    {
        m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
        // The source is its own context object, so both connections end with it. Their handlers
        // capture this, the object that owns the source.
        QObject::connect(m_source.get(), &QGeoPositionInfoSource::positionUpdated, m_source.get(),
                         [this](const QGeoPositionInfo &info) {
                             // An update without a valid position is still answered, as other, so
                             // the caller is not left waiting.
                             if (const std::optional<PositionModule::Fix> fix = geoClueFix(info))
                                 m_answer(PositionModule::Outcome::located, *fix);
                             else
                                 m_answer(PositionModule::Outcome::other, {});
                         });
        QObject::connect(m_source.get(), &QGeoPositionInfoSource::errorOccurred, m_source.get(),
                         [this](QGeoPositionInfoSource::Error error) {
                             switch (error) {
                             case QGeoPositionInfoSource::AccessError:
                             case QGeoPositionInfoSource::ClosedError:
                                 m_answer(PositionModule::Outcome::denied, {});
                                 return;
                             case QGeoPositionInfoSource::UpdateTimeoutError:
                                 m_answer(PositionModule::Outcome::timeout, {});
                                 return;
                             case QGeoPositionInfoSource::UnknownSourceError:
                             case QGeoPositionInfoSource::NoError:
                                 m_answer(PositionModule::Outcome::other, {});
                                 return;
                             }
                         });
    }

    std::optional<PositionModule::Fix> lastKnown() const override
    {
        // False admits positions from non-satellite methods too, in keeping with the preference
        // set in the constructor.
        return geoClueFix(m_source->lastKnownPosition(false));
    }

    void requestOne(int timeoutMs) override { m_source->requestUpdate(timeoutMs); }

private:
    std::unique_ptr<QGeoPositionInfoSource> m_source;
    PositionModule::Answer m_answer;
};

} // namespace

std::unique_ptr<PositionModule::Client> GeoClueModule::create(const QString &desktopId, Answer answer)
{
    QVariantMap parameters;
    parameters.insert(QStringLiteral("desktopId"), desktopId);
    // Made without a parent, since the client's unique_ptr deletes it.
    QGeoPositionInfoSource *source =
        QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), parameters, nullptr);
    // With no source there is no client and the answer is never called, so the caller must check
    // for null.
    if (!source) return nullptr;
    return std::make_unique<GeoClueClient>(source, std::move(answer));
}

} // namespace tessel
