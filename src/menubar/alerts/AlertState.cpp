/*
 * Keeps the alert marks in a map in memory and mirrors them as JSON text in the defaults store.
 * `load` replaces the map from the store, while `mark` and `merge` change the map first and then
 * write all of it. `forget` touches only the map, so a `load` before the next write brings the
 * entry back. Pruning works on the copy being read or written, so an old entry can stay in memory
 * until the next `load`.
 */
#include "menubar/alerts/AlertState.h"

#include "engine/AlertEngine.h"
#include "platform/Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tessel::menubar {

namespace {
const QString stateKey = QStringLiteral("tc-alert-state");
const QString stateDismissed = QStringLiteral("dismissed");
const QString stateMarkTime = QStringLiteral("t");

// The entries younger than the age limit at `nowMs`; a missing or non-numeric "t" counts as 0.
QVariantMap statePruned(const QVariantMap &state, double nowMs)
{
    QVariantMap kept;
    for (auto it = state.begin(); it != state.end(); ++it) {
        const double t = AlertState::numberOf(it.value().toMap().value(stateMarkTime)).value_or(0);
        // An entry exactly 172800000 ms old is dropped. A mark time ahead of `nowMs` gives a
        // negative age and is kept.
        if (nowMs - t < AlertState::ageLimitMs) kept.insert(it.key(), it.value());
    }
    return kept;
}
} // namespace

std::optional<double> AlertState::numberOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool AlertState::isDismissal(const QVariantMap &entry)
{
    const QVariant value = entry.value(stateDismissed);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void AlertState::load(const QDateTime &now)
{
    m_entries = loadStored(now);
}

void AlertState::mark(const QStringList &keys, QVariantMap entry, const QDateTime &at)
{
    // Overwrites any "t" the caller put in `entry`, which is this function's own copy.
    entry.insert(stateMarkTime, double(at.toMSecsSinceEpoch()));
    for (const QString &key : keys)
        m_entries.insert(key, entry);
    store(m_entries, at);
}

bool AlertState::merge(const QHash<QString, double> &handled, const QDateTime &at)
{
    bool changed = false;
    for (auto it = handled.begin(); it != handled.end(); ++it) {
        // A key already dismissed keeps its first mark time, so repeated merges do not extend its
        // life. A snoozed key is replaced by the dismissal.
        if (isDismissal(m_entries.value(it.key()).toMap())) continue;
        m_entries.insert(it.key(), QVariantMap{{stateDismissed, true}, {stateMarkTime, it.value()}});
        changed = true;
    }
    if (changed) store(m_entries, at);
    return changed;
}

void AlertState::forget(const QString &key)
{
    m_entries.remove(key);
}

QVariantMap AlertState::loadStored(const QDateTime &now)
{
    const QVariant stored = Defaults::standard().value(stateKey);
    if (stored.typeId() != QMetaType::QString) return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
    if (!doc.isObject()) return {};
    const QJsonObject object = doc.object();
    // One entry that is not an object discards the whole stored state, so callers can count on
    // each value being a map.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!it.value().isObject()) return {};
    return statePruned(object.toVariantMap(), double(now.toMSecsSinceEpoch()));
}

void AlertState::store(const QVariantMap &state, const QDateTime &now)
{
    Defaults::standard().setValue(stateKey,
                                  AlertEngine::json(statePruned(state, double(now.toMSecsSinceEpoch()))));
}

} // namespace tessel::menubar
