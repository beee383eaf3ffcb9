#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace tessel {

// One position fix: degrees of latitude and longitude and when it was taken.
struct GeoLocation
{
    double lat = 0;
    double lon = 0;
    QDateTime timestamp;
    bool operator==(const GeoLocation &) const = default;
};

// Where this computer is, as the desktop's location service tells it: the last fix it holds and one
// fix on request. Each request ends in one `located` (one or more fixes, oldest first) or one `failed`;
// a request while one is under way joins it. Tests use a fake. Owned by its user; main thread.
class PositionSource : public QObject
{
    Q_OBJECT
public:
    // `denied`: the location service refused this program; `noBackend`: there is no location service;
    // `timeout`: it found no fix in time; `other`: anything else.
    enum class Failure { denied, noBackend, timeout, other };

    using QObject::QObject;

    [[nodiscard]] virtual std::optional<GeoLocation> lastKnown() const = 0;
    virtual void requestOne() = 0;

    // The desktop's location service: GeoClue through Qt Positioning where the build has it, else a
    // source that answers every request with `noBackend`.
    [[nodiscard]] static std::unique_ptr<PositionSource> system();

signals:
    void located(const QList<tessel::GeoLocation> &locations);
    void failed(tessel::PositionSource::Failure failure);
};

} // namespace tessel
