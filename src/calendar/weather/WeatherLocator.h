#pragma once

#include "platform/PositionSource.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tessel::calendar {

// Where the weather is for: this computer's own location, asked of the desktop's location service
// once for every caller waiting at the same moment (10 seconds at most), or the approximate place the
// product's web service works out for the account ("here" in "api/calendar/prefs"), kept for a day
// under "weather.approx…" (the travel modes read the same two coordinates).
//
// Linux asks no program for permission to locate it, so the location state is ours, under
// "weather.location": "" not decided yet, "granted" or "denied". Asking tries the location service: a
// fix, or none in time, grants; a refusal, or no location service at all, denies. Each decision emits
// `authorizationChanged`.
//
// Owned by the weather store; main thread. Waits go through `Delay`, which tests step by hand.
class WeatherLocator : public QObject
{
    Q_OBJECT
public:
    enum class Authorization { undetermined, granted, denied };

    using Answer = std::function<void(std::optional<GeoLocation>)>;
    using TokenAnswer = std::function<void(std::optional<QString>)>;
    // Runs `work` once, `ms` from now, unless `context` is gone by then.
    using Delay = std::function<void(int ms, QObject *context, std::function<void()> work)>;
    // The product web service: its base address (no trailing slash), a bearer token of the window's
    // web session (nothing when signed out), and the manager to send on (the locator's own when null).
    struct WebSession
    {
        std::function<QUrl()> base;
        std::function<void(TokenAnswer)> token;
        QNetworkAccessManager *manager = nullptr;
    };

    static constexpr const char *locationKey = "weather.location";
    static constexpr const char *approxLatKey = "weather.approxLat";
    static constexpr const char *approxLonKey = "weather.approxLon";
    static constexpr const char *approxAtKey = "weather.approxAt";
    static constexpr const char *approxCityKey = "weather.approxCity";
    static constexpr const char *prefsPath = "/api/calendar/prefs";
    static constexpr double lastKnownSeconds = 900;
    static constexpr int limitMs = 10000;
    static constexpr double approximateSeconds = 86400;
    // A stored time further ahead than this is a clock gone wrong: the place counts as expired.
    static constexpr double futureSlackSeconds = 1800;
    static constexpr int prefsTimeoutMs = 8000;

    WeatherLocator(std::unique_ptr<PositionSource> positions, WebSession session, Delay delay,
                   QObject *parent = nullptr);
    ~WeatherLocator() override;

    void setSession(WebSession session);
    // A waiting time through a single-shot timer.
    [[nodiscard]] static Delay timerDelay();

    [[nodiscard]] Authorization authorization() const;
    // Asks the location service once; the answer decides "weather.location". Nothing while an ask runs.
    void requestAuthorization();
    // Sets the state back to "not decided" and asks again.
    void askAgain();

    // This computer's location: a last fix under 900 s old at once, else one shared request.
    void location(Answer done);
    [[nodiscard]] int waitingCount() const { return int(m_waiting.size()); }

    // The approximate place: the stored one while under a day old, else the web service's answer
    // (stored on success). Nothing when signed out, on any failure, or for coordinates off the globe.
    void approximatePlace(Answer done);

signals:
    void authorizationChanged();
    // A new name for the approximate place arrived.
    void cityChanged(const QString &city);

private:
    struct Waiter
    {
        Answer done;
        std::shared_ptr<QObject> limit; // its time limit lives while this does
    };
    void finish(std::optional<GeoLocation> location);
    void settle(Authorization authorization);
    void onLocated(const QList<GeoLocation> &locations);
    void onFailed(PositionSource::Failure failure);
    QNetworkAccessManager &manager();

    std::unique_ptr<PositionSource> m_positions;
    WebSession m_session;
    Delay m_delay;
    QList<Waiter> m_waiting;
    std::shared_ptr<QObject> m_askLimit;
    bool m_asking = false;
    QNetworkAccessManager *m_ownManager = nullptr;
};

} // namespace tessel::calendar
