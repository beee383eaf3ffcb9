#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tessel::menubar {

// The per-alert state the rules read back: share or alert key -> {"dismissed": true} or {"snoozeUntil":
// ms}, each with its mark time "t" (ms since 1970). Kept in the settings under "tc-alert-state" as JSON
// text and pruned to the last 48 hours at every load and save.
//
// Owned by the alert controller, which loads it at start and marks it on the person's actions and on
// alerts handled elsewhere. Main thread.
class AlertState
{
public:
    // Entries live this long (ms) after their mark.
    static constexpr double ageLimitMs = 172800000.0;

    [[nodiscard]] const QVariantMap &entries() const { return m_entries; }
    // Replaces the entries with the stored ones at `now`.
    void load(const QDateTime &now);
    // Sets the entry of each of `keys` with its mark time `at`, and stores the whole once.
    void mark(const QStringList &keys, QVariantMap entry, const QDateTime &at);
    // Dismisses every key not dismissed yet, at its own time; stores the whole and answers true when
    // something changed.
    bool merge(const QHash<QString, double> &handled, const QDateTime &at);
    // Drops one entry without storing.
    void forget(const QString &key);
    [[nodiscard]] static bool isDismissal(const QVariantMap &entry);

    // The stored state without the entries 48 hours old at `now`; empty when missing or damaged.
    [[nodiscard]] static QVariantMap loadStored(const QDateTime &now);
    // Stores `state` without the entries 48 hours old at `now`.
    static void store(const QVariantMap &state, const QDateTime &now);
    // A JSON number (not a boolean or a text) as a finite double.
    [[nodiscard]] static std::optional<double> numberOf(const QVariant &value);

private:
    QVariantMap m_entries;
};

} // namespace tessel::menubar
