#pragma once

#include "engine/AlertReach.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace tessel::menubar {

// The part of the feed's events the alert passes hand the rules. The rules answer for an event only
// within their reach of its start (`AlertReach`), so a pass needs only the events starting near now:
// handed the whole feed, every pass would cost what the feed holds instead of what is due. The events
// are kept by start; the part handed over covers the reach around now until the next pass and a spare
// stretch ahead, so it is handed again only when the feed changes, the clock leaves that stretch or
// the settings move the reach. Events whose start cannot be read here are always handed over, and so
// is the sample; rules that do not tell their reach get everything, as does a text that is not an
// array of objects.
//
// Owned by the alert controller. Main thread.
class AlertHorizon
{
public:
    // How far past the reach ahead of now the part handed over stretches (ms).
    static constexpr double spareMs = 15 * 60000.0;

    // Takes the feed's events (a JSON array as the service sent it) and the sample event when one is
    // armed, which goes last. Unless they are the ones it holds, nothing is handed over yet.
    void setEvents(const QString &json, const std::optional<QVariantMap> &sample);
    // The events text the rules need at `nowMs` for every moment up to `untilMs` later, or nothing when
    // the text handed over last still holds them.
    [[nodiscard]] std::optional<QString> handOver(double nowMs, double untilMs,
                                                  const std::optional<AlertReach> &reach);

private:
    // The text of the events at `positions` (in the feed's order), then the sample.
    [[nodiscard]] QString textOf(const QList<qsizetype> &positions) const;

    bool m_indexed = false;
    QString m_json;
    std::optional<QVariantMap> m_sample;
    // Whether the feed's text is an array of objects; otherwise it goes over as it is, without sample.
    bool m_objects = false;
    QJsonArray m_events;
    // (start ms, position) of the events whose start reads as an instant, by start.
    QList<std::pair<double, qsizetype>> m_byStart;
    // Positions of the events handed over whatever the time.
    QList<qsizetype> m_always;

    bool m_fresh = false;
    std::optional<AlertReach> m_reach;
    double m_fromMs = 0;
    double m_toMs = 0;
};

} // namespace tessel::menubar
