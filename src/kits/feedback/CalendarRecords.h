#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessel {

// The calendar window's feature tags of failure records and journey steps, in this order.
enum class RecordFeature { permission, save, sync, signin, network };
[[nodiscard]] QString recordFeatureText(RecordFeature feature);
// The tag's raw value, so that the feedback hooks take a `RecordFeature` as they stand.
[[nodiscard]] inline QString rawValue(RecordFeature feature)
{
    return recordFeatureText(feature);
}
// None for any text but the five raw values, exactly.
[[nodiscard]] std::optional<RecordFeature> recordFeature(const QString &raw);

// The calendar window's shortcuts over the feedback hooks: a journey step tried or succeeded, a failure
// with its reason, a refused calendar permission. Any thread; never waits, never fails.
// `tried`, `succeeded` and `failed` also keep, for tests, the newest calls as "tried sync",
// "succeeded sync", "failed sync events_0"; `accessRefused` is kept with `Feedback::recorded()`.
namespace CalendarRecords {
void tried(RecordFeature feature);
void succeeded(RecordFeature feature);
// A failure of the feature with the event "action_failed", no error, no account, count 1.
void failed(RecordFeature feature, const QString &reason);
// A refused calendar permission: a "permission_denied" failure of the permission feature.
void accessRefused(const QString &reason);
[[nodiscard]] QStringList recorded();
void clearRecorded();
} // namespace CalendarRecords

} // namespace tessel
