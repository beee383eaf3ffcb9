#pragma once

#include <QString>
#include <QStringList>

namespace tessel {

// The features that journey and failure records name.
enum class RecordFeature { permission, save, sync, signin, network };
[[nodiscard]] QString recordFeatureText(RecordFeature feature);

// The feedback hub's journey steps and failure records for calendar features: "tried", "succeeded"
// and a failure with its reason. Any thread; never fails.
// Minimal for now: keeps the records in memory, in order, as "tried sync", "succeeded sync",
// "failed sync events_0", until the feedback hub files them.
namespace CalendarRecords {
void tried(RecordFeature feature);
void succeeded(RecordFeature feature);
void failed(RecordFeature feature, const QString &reason);
// A refused calendar permission: a "permission_denied" failure of the permission feature.
void accessRefused(const QString &reason);
[[nodiscard]] QStringList recorded();
void clearRecorded();
} // namespace CalendarRecords

} // namespace tessel
