#pragma once

#include <QDateTime>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>
#include <optional>

namespace tessel {

// What the GeoClue module ("tessel-geoclue", src/modules/geoclue) offers `GeoCluePositionSource`:
// clients of the desktop's location service through Qt Positioning's "geoclue2" plugin, with plain data
// in and out, so the module needs nothing of the program but this header. Loaded through
// `OnDemandModule` at the first request; main thread.
class PositionModule
{
public:
    enum class Outcome { located, denied, timeout, other };
    struct Fix
    {
        double lat = 0;
        double lon = 0;
        QDateTime timestamp;
    };
    // One request's answer: `located` with its fix, or why there is none.
    using Answer = std::function<void(Outcome outcome, const Fix &fix)>;

    // One client of the location service at city accuracy (no satellites).
    class Client
    {
    public:
        virtual ~Client() = default;
        // The last fix the service holds, if a valid one.
        [[nodiscard]] virtual std::optional<Fix> lastKnown() const = 0;
        // Asks for one fix; the answer comes to the client's `Answer` on a later turn.
        virtual void requestOne(int timeoutMs) = 0;
    };

    virtual ~PositionModule() = default;
    // A client for the desktop entry `desktopId`; null when Qt Positioning has no "geoclue2" plugin.
    [[nodiscard]] virtual std::unique_ptr<Client> create(const QString &desktopId, Answer answer) = 0;
};

} // namespace tessel

#define TESSEL_POSITION_MODULE_IID "com.kestrano.tessel.calendar.PositionModule/1"
Q_DECLARE_INTERFACE(tessel::PositionModule, TESSEL_POSITION_MODULE_IID)
