#include "calendar/understanding/FoldedCopies.h"

#include <QMutex>

namespace tessel::calendar {

namespace {
QMutex &foldedCopiesLock()
{
    static QMutex lock;
    return lock;
}

QHash<QString, QList<FoldedCopies::Copy>> &foldedCopiesRecord()
{
    static QHash<QString, QList<FoldedCopies::Copy>> record;
    return record;
}
} // namespace

void FoldedCopies::noteIdentical(const Occurrence &kept, const Occurrence &absorbed)
{
    QMutexLocker lock(&foldedCopiesLock());
    QList<Copy> &list = foldedCopiesRecord()[kept.id];
    for (const Copy &c : list) {
        if (c.id == absorbed.id) return;
    }
    const QString detail =
        absorbed.location ? absorbed.title + QStringLiteral(" · ") + *absorbed.location : absorbed.title;
    list.append(Copy{absorbed.id, absorbed.calendarTitle, detail});
}

QList<FoldedCopies::Copy> FoldedCopies::copies(const QString &keptID)
{
    QMutexLocker lock(&foldedCopiesLock());
    return foldedCopiesRecord().value(keptID);
}

void FoldedCopies::clear()
{
    QMutexLocker lock(&foldedCopiesLock());
    foldedCopiesRecord().clear();
}

} // namespace tessel::calendar
