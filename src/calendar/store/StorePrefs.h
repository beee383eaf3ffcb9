#pragma once

#include <QMap>
#include <QSet>
#include <QString>

namespace tessel::calendar {

// The user's settings that shape the calendar store's list: the hidden calendars and whether
// declined events show, which the store keeps in the user defaults, and the settings of other parts
// (folding identical copies, working-location markers, calendar colours) that the store only
// watches. Owned by a `CalendarStore`, which asks it on creation and on every settings sync; main
// thread.
class StorePrefs
{
public:
    static constexpr const char *hiddenKey = "calendars.hidden";
    static constexpr const char *declinedKey = "agenda.showDeclined";

    // Takes the watched settings as they stand now as seen.
    StorePrefs();

    [[nodiscard]] static QSet<QString> storedHidden();
    static void storeHidden(const QSet<QString> &ids);
    [[nodiscard]] static bool storedDeclined();
    static void storeDeclined(bool on);

    // How many of the watched settings changed since they were last seen; each counts as seen now.
    [[nodiscard]] int takeWatchedChanges();

private:
    bool m_combineSeen = true;
    bool m_workingSeen = false;
    QMap<QString, qint64> m_colorsSeen;
};

} // namespace tessel::calendar
