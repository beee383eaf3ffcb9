/*
 * Indexes the feed's events by start time and cuts out the stretch the rules need around a given
 * moment. Setting new events rebuilds the index and marks the last hand-over as stale; each later
 * request compares the wanted window with the one last handed over and returns text only when that
 * no longer covers it. An empty answer thus means "keep what you have", not "no events".
 */
#include "menubar/alerts/AlertHorizon.h"

#include "engine/IsoDate.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tessel::menubar {

void AlertHorizon::setEvents(const QString &json, const std::optional<QVariantMap> &sample)
{
    // Most reads bring the same window back: what the rules were handed still holds.
    if (m_indexed && json == m_json && sample == m_sample) return;
    m_indexed = true;
    m_json = json;
    m_sample = sample;
    m_byStart.clear();
    m_always.clear();
    // Forces the next `handOver` to return text, even if the window has not moved.
    m_fresh = false;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    m_events = doc.array();
    m_objects = doc.isArray();
    for (const QJsonValue &value : std::as_const(m_events))
        m_objects = m_objects && value.isObject();
    if (!m_objects) {
        m_events = {};
        return;
    }
    m_byStart.reserve(m_events.size());
    for (qsizetype i = 0; i < m_events.size(); ++i) {
        const QJsonObject event = m_events.at(i).toObject();
        // The sample form is due whatever its start; a start read otherwise than the rules read it
        // must not keep an event from them.
        const QJsonValue start = event.value(QStringLiteral("start"));
        const std::optional<double> ms =
            start.isString() ? IsoDate::parseISOms(start.toString()) : std::optional<double>();
        // The pair sorts by start, then by position in the feed.
        if (ms && event.value(QStringLiteral("alertTest")) != QJsonValue(true))
            m_byStart.append({*ms, i});
        else
            m_always.append(i);
    }
    std::sort(m_byStart.begin(), m_byStart.end());
}

std::optional<QString> AlertHorizon::handOver(double nowMs, double untilMs,
                                              const std::optional<AlertReach> &reach)
{
    if (!m_objects) {
        if (m_fresh) return std::nullopt;
        m_fresh = true;
        m_reach.reset();
        return m_json;
    }
    if (!reach) {
        // An empty `m_reach` on a fresh hand-over records that everything was handed over, so it
        // need not be repeated.
        if (m_fresh && !m_reach) return std::nullopt;
        m_fresh = true;
        m_reach.reset();
        if (!m_sample) return m_json;
        QList<qsizetype> every(m_events.size());
        for (qsizetype i = 0; i < m_events.size(); ++i)
            every[i] = i;
        return textOf(every);
    }

    const double from = nowMs - reach->afterMs;
    const double to = nowMs + untilMs + reach->beforeMs;
    // With a reach of 5 minutes after and 10 before, and `untilMs` of 1 minute, noon needs 11:55
    // to 12:11 and gets up to 12:26. That text serves until 12:15; a clock set back before noon
    // needs a new one.
    if (m_fresh && m_reach == reach && m_fromMs <= from && to <= m_toMs) return std::nullopt;
    m_fresh = true;
    m_reach = reach;
    m_fromMs = from;
    m_toMs = to + spareMs;
    // Events without a usable start go along with every window.
    QList<qsizetype> positions = m_always;
    // Finds the first start at or after the window's beginning; both ends of the window count as
    // inside.
    auto it = std::lower_bound(
        m_byStart.cbegin(), m_byStart.cend(), m_fromMs,
        [](const std::pair<double, qsizetype> &entry, double ms) { return entry.first < ms; });
    for (; it != m_byStart.cend() && it->first <= m_toMs; ++it)
        positions.append(it->second);
    // The rules keep the feed's order among equal starts.
    std::sort(positions.begin(), positions.end());
    return textOf(positions);
}

QString AlertHorizon::textOf(const QList<qsizetype> &positions) const
{
    QJsonArray handed;
    for (const qsizetype position : positions)
        handed.append(m_events.at(position));
    if (m_sample) handed.append(QJsonObject::fromVariantMap(*m_sample));
    return QString::fromUtf8(QJsonDocument(handed).toJson(QJsonDocument::Compact));
}

} // namespace tessel::menubar
