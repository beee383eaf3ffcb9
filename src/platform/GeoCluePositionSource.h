#pragma once

#include "platform/PositionModule.h"
#include "platform/PositionSource.h"

#include <memory>

namespace tessel {

// The desktop's location service as a position source: GeoClue 2 over the system bus, through Qt
// Positioning's "geoclue2" plugin, at city accuracy (no satellites). Qt Positioning lives in the GeoClue
// module (`PositionModule`, loaded through `OnDemandModule` at the first request, not at start-up).
// Without the module, or without Qt's plugin, every request fails with `noBackend`; GeoClue missing from
// the system bus, or refusing this program, fails with `denied`. The last fix is the plugin's, once a
// request loaded it. Main thread.
class GeoCluePositionSource : public PositionSource
{
    Q_OBJECT
public:
    static constexpr int requestTimeoutMs = 10000;
    static constexpr const char *desktopId = "tessel-calendar";
    static constexpr const char *moduleName = "tessel-geoclue";

    GeoCluePositionSource();
    ~GeoCluePositionSource() override;

    [[nodiscard]] std::optional<GeoLocation> lastKnown() const override;
    void requestOne() override;
    // Whether the location service's plugin could be loaded.
    [[nodiscard]] bool hasBackend();
    // Why there is no backend (the module or Qt's plugin missing); empty while there is one or none was
    // looked for.
    [[nodiscard]] QString backendError() const { return m_backendError; }

private:
    void ensureSource();
    void answer(PositionModule::Outcome outcome, const PositionModule::Fix &fix);

    std::unique_ptr<PositionModule::Client> m_client;
    QString m_backendError;
    bool m_asking = false;
    bool m_tried = false;
};

} // namespace tessel
