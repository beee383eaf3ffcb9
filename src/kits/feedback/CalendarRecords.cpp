/*
 * Turns what the calendar does into journey steps and failure records, and keeps a short in-memory
 * list of these calls. `tried`, `succeeded` and `failed` first append one line of text to the list
 * and then pass the feature's tag on to `FailureRecords`. `accessRefused` goes through
 * `Feedback::failed` instead and leaves the list alone. The list sits behind one `Guarded` object
 * that its writers and readers share.
 */
#include "kits/feedback/CalendarRecords.h"

#include "kits/feedback/FailureRecords.h"
#include "kits/feedback/Feedback.h"
#include "platform/Guarded.h"

namespace tessel {

QString recordFeatureText(RecordFeature feature)
{
    switch (feature) {
    case RecordFeature::permission:
        return QStringLiteral("permission");
    case RecordFeature::save:
        return QStringLiteral("save");
    case RecordFeature::sync:
        return QStringLiteral("sync");
    case RecordFeature::signin:
        return QStringLiteral("signin");
    case RecordFeature::network:
        return QStringLiteral("network");
    }
    // Reached only by a value outside the five enumerators; the text is then empty.
    return {};
}

std::optional<RecordFeature> recordFeature(const QString &raw)
{
    // A new tag has to be added here as well as in the switch above, or its text is not
    // recognised. The match is exact, so "Sync" gives none.
    for (const RecordFeature feature : {RecordFeature::permission, RecordFeature::save, RecordFeature::sync,
                                        RecordFeature::signin, RecordFeature::network})
        if (recordFeatureText(feature) == raw) return feature;
    return std::nullopt;
}

namespace CalendarRecords {

namespace {
Guarded<QStringList> &calendarRecordsList()
{
    static Guarded<QStringList> list;
    return list;
}
void calendarRecordsAdd(const QString &line)
{
    calendarRecordsList().with([&line](QStringList &list) {
        list.append(line);
        // Each call adds one line and drops at most one, so the list stays within the limit.
        if (list.size() > Feedback::recordedLimit) list.removeFirst();
    });
}
} // namespace

void tried(RecordFeature feature)
{
    calendarRecordsAdd(QStringLiteral("tried ") + recordFeatureText(feature));
    FailureRecords::step(JourneyStep::first_action, recordFeatureText(feature), FailureRecords::now());
}

void succeeded(RecordFeature feature)
{
    calendarRecordsAdd(QStringLiteral("succeeded ") + recordFeatureText(feature));
    FailureRecords::step(JourneyStep::first_success, recordFeatureText(feature), FailureRecords::now());
}

void failed(RecordFeature feature, const QString &reason)
{
    // The list keeps the reason as given; only the record's code is sanitized. The reason "no
    // events" is listed unchanged but recorded as "unspecified".
    calendarRecordsAdd(QStringLiteral("failed ") + recordFeatureText(feature) + QLatin1Char(' ') + reason);
    FailureRecords::record(QStringLiteral("action_failed"), recordFeatureText(feature), std::nullopt, 1,
                           FailureRecords::sanitize(reason), FailureRecords::now());
}

void accessRefused(const QString &reason)
{
    Feedback::failed(RecordFeature::permission, reason, std::nullopt, QStringLiteral("permission_denied"));
}

QStringList recorded()
{
    return calendarRecordsList().get();
}

void clearRecorded()
{
    calendarRecordsList().with([](QStringList &list) { list.clear(); });
}

} // namespace CalendarRecords

} // namespace tessel
