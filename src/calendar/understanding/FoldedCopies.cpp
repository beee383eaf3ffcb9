#include "calendar/understanding/FoldedCopies.h"

#include "platform/Guarded.h"

namespace tessel::calendar {

namespace {
using FoldedRecord = QHash<QString, QList<FoldedCopies::Copy>>;

Guarded<FoldedRecord> &foldedCopiesRecord()
{
    static Guarded<FoldedRecord> record;
    return record;
}
} // namespace

void FoldedCopies::noteIdentical(const Occurrence &kept, const Occurrence &absorbed)
{
    foldedCopiesRecord().with([&](FoldedRecord &record) {
        QList<Copy> &list = record[kept.id];
        for (const Copy &c : list) {
            if (c.id == absorbed.id) return;
        }
        const QString detail =
            absorbed.location ? absorbed.title + QStringLiteral(" · ") + *absorbed.location : absorbed.title;
        list.append(Copy{absorbed.id, absorbed.calendarTitle, detail});
    });
}

QList<FoldedCopies::Copy> FoldedCopies::copies(const QString &keptID)
{
    return foldedCopiesRecord().with([&](const FoldedRecord &record) { return record.value(keptID); });
}

void FoldedCopies::clear()
{
    foldedCopiesRecord().with([](FoldedRecord &record) { record.clear(); });
}

} // namespace tessel::calendar
