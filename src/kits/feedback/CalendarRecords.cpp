#include "kits/feedback/CalendarRecords.h"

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
    return {};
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
    calendarRecordsList().with([&line](QStringList &list) { list.append(line); });
}
} // namespace

void tried(RecordFeature feature)
{
    calendarRecordsAdd(QStringLiteral("tried ") + recordFeatureText(feature));
}

void succeeded(RecordFeature feature)
{
    calendarRecordsAdd(QStringLiteral("succeeded ") + recordFeatureText(feature));
}

void failed(RecordFeature feature, const QString &reason)
{
    calendarRecordsAdd(QStringLiteral("failed ") + recordFeatureText(feature) + QLatin1Char(' ') + reason);
}

void accessRefused(const QString &reason)
{
    Feedback::failed(recordFeatureText(RecordFeature::permission), reason, std::nullopt,
                     QStringLiteral("permission_denied"));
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
