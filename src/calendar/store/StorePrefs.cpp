/*
 * Reads and writes the hidden calendars and the declined switch in the user defaults, and detects
 * changes in three settings kept elsewhere by comparing them with remembered values. Construction
 * sets that baseline, so `takeWatchedChanges` counts only what differs from it.
 */
#include "calendar/store/StorePrefs.h"

#include "calendar/look/CalendarColors.h"
#include "calendar/rules/CombineIdentical.h"
#include "calendar/rules/WorkingLocation.h"
#include "platform/Defaults.h"

#include <QVariantList>

namespace tessel::calendar {

StorePrefs::StorePrefs()
    : m_combineSeen(CombineIdentical::on()), m_workingSeen(WorkingLocation::shown()),
      m_colorsSeen(CalendarColors::overrides())
{
}

QSet<QString> StorePrefs::storedHidden()
{
    QSet<QString> out;
    // A missing key gives an empty set, and entries that aren't strings are skipped.
    for (const QVariant &v :
         Defaults::standard().arrayValue(QString::fromLatin1(hiddenKey)).value_or(QVariantList{}))
        if (v.typeId() == QMetaType::QString) out.insert(v.toString());
    return out;
}

void StorePrefs::storeHidden(const QSet<QString> &ids)
{
    QVariantList stored;
    for (const QString &id : ids)
        stored.append(id);
    Defaults::standard().setValue(QString::fromLatin1(hiddenKey), stored);
}

bool StorePrefs::storedDeclined()
{
    return Defaults::standard().boolOr(QString::fromLatin1(declinedKey), false);
}

void StorePrefs::storeDeclined(bool on)
{
    Defaults::standard().setValue(QString::fromLatin1(declinedKey), on);
}

// If combining and colours both changed, this returns 2, and 0 on the next call if nothing moves.
// A setting changed and put back between calls counts as unchanged.
int StorePrefs::takeWatchedChanges()
{
    int changes = 0;
    if (const bool combine = CombineIdentical::on(); combine != m_combineSeen) {
        m_combineSeen = combine;
        ++changes;
    }
    if (const bool working = WorkingLocation::shown(); working != m_workingSeen) {
        m_workingSeen = working;
        ++changes;
    }
    if (const auto colors = CalendarColors::overrides(); colors != m_colorsSeen) {
        m_colorsSeen = colors;
        ++changes;
    }
    return changes;
}

} // namespace tessel::calendar
