#pragma once

#include "platform/PositionSource.h"

#include <QPointer>

class QGeoPositionInfoSource;

namespace tessel {

// The desktop's location service as a position source: GeoClue 2 over the system bus, through Qt
// Positioning's "geoclue2" plugin, at city accuracy (no satellites). Without Qt Positioning in the
// build, or without the plugin, every request fails with `noBackend`; GeoClue missing from the system
// bus, or refusing this program, fails with `denied`. The last fix is the plugin's, once a request
// loaded it. Main thread.
class GeoCluePositionSource : public PositionSource
{
    Q_OBJECT
public:
    static constexpr int requestTimeoutMs = 10000;
    static constexpr const char *desktopId = "tessel-calendar";

    GeoCluePositionSource();
    ~GeoCluePositionSource() override;

    [[nodiscard]] std::optional<GeoLocation> lastKnown() const override;
    void requestOne() override;
    // Whether the location service's plugin could be loaded.
    [[nodiscard]] bool hasBackend();

private:
    // The plugin is loaded at the first request, not at start-up.
    void ensureSource();

    QPointer<QGeoPositionInfoSource> m_source;
    bool m_asking = false;
    bool m_tried = false;
};

} // namespace tessel
