#pragma once

#include "calendar/entry/EventTemplate.h"
#include "calendar/model/CalendarRef.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel::calendar {

class CalendarStore;

// The import of another calendar application's settings. The reading half finds the files (the
// other application's own folder, or the seed copy in the program's data folder), reads the
// preference list (binary or XML property list, `FantasticalPlist`) and the templates
// (`FantasticalTemplates`) into a `Parsed` value and the seed's subscriptions, and matches names as
// typed entry does (`FantasticalImportMatch`); nothing is kept between calls. The applying half writes
// the calendar window's keys (`WindowKeys`), its calendar sets and templates and a report, imports the
// seed copy when it changed, and opens a subscription as a webcal address. Tests may set the sources, the
// subscriptions, the user's name and the address opener. Synchronous, main thread.
class FantasticalImport
{
public:
    struct Source
    {
        QString preferences;
        std::optional<QString> templates;
        bool operator==(const Source &) const = default;
    };
    struct Subscription
    {
        QString title;
        QString url;
        bool operator==(const Subscription &) const = default;
    };
    // One calendar set of the other application: its calendars' names in plain character order.
    struct ParsedSet
    {
        QString name;
        QString id;
        QStringList calendars;
        bool operator==(const ParsedSet &) const = default;
    };
    // What one preference list holds; a value that is missing or of another type is absent.
    struct Parsed
    {
        QList<ParsedSet> sets;
        std::optional<QString> selectedSet;
        std::optional<qint64> firstWeekday; // 1 Sunday, 2 Monday … 7
        std::optional<qint64> dayStarts;
        std::optional<qint64> dayEnds;
        std::optional<qint64> hoursToShow;
        std::optional<qint64> defaultMinutes;
        std::optional<QString> defaultCalendar; // a calendar's name
        std::optional<QString> secondZone;      // a time-zone id
        std::optional<bool> combineIdentical;
        QList<EventTemplate> templates; // in the file's order
        QStringList templateCalendars;  // left empty; nothing reads it
        bool operator==(const Parsed &) const = default;
    };

    // The other application's own folder under the home folder, and the seed copy's folder
    // ("Fantastical" in the program's data folder).
    [[nodiscard]] static QString liveFolder();
    [[nodiscard]] static QString seedFolder();
    // The preference list's and the templates' paths inside a folder.
    [[nodiscard]] static Source paths(bool live);
    // Reads the preference list and the templates; none when the list cannot be read, is not a
    // property list or its top is not a dictionary. The default calendar's key is looked up in the
    // sets' calendars, then in the templates' calendar keys.
    [[nodiscard]] static std::optional<Parsed> parse(const Source &source);
    // One iCalendar event as a template (see `FantasticalTemplates::fromICS`).
    [[nodiscard]] static std::optional<EventTemplate> templateFromICS(const QString &text);
    // The calendar of this computer that a name of the other application stands for, the first in
    // the list's order: the same title by `FantasticalImportMatch::key`; else, for a name without "@", a
    // subscription whose title holds the name or is held by it; else, for an account address, that account's
    // calendar titled with the user's full name. None otherwise.
    [[nodiscard]] static std::optional<CalendarRef> match(const QString &name,
                                                          const QList<CalendarRef> &calendars);
    // The user's full name: the first comma field of the account's GECOS entry (tests set their own).
    [[nodiscard]] static QString fullUserName();
    static void setFullUserNameForTests(const std::optional<QString> &name);

    static constexpr const char *reportKey = "fantastical.report";
    // When the last successful import ran, in seconds since 2001.
    static constexpr const char *importedKey = "fantastical.importedAt";
    // The report file in the seed folder.
    static constexpr const char *reportFile = "import-report.txt";

    // The live settings (true) or the seed copy kept for import (false); none when unreadable.
    [[nodiscard]] static std::optional<Source> source(bool live);
    static void setSourceForTests(bool live, const std::optional<Source> &source);
    // Back to the files on disk.
    static void clearSourcesForTests();
    // Imports the seed when the store has calendars and the seed's preference list changed after the
    // last successful import.
    static void importSeedIfNew(CalendarStore &store);
    // Writes the window's keys, saves the sets (applying the selected one when any of its calendars
    // is here), merges the templates, stores and writes the report, reloads the store; gives the
    // report. A list that cannot be read changes nothing but the stored report.
    static QString run(const Source &source, CalendarStore &store);
    // The seed's "subscriptions.json" (an array of objects with the texts "title" and "url"); empty
    // when it is missing, is not such an array or any element lacks either text.
    [[nodiscard]] static QList<Subscription> subscriptions();
    static void setSubscriptionsForTests(const QList<Subscription> &subscriptions);
    static void clearSubscriptionsForTests();
    // The subscriptions whose title `match`es no calendar, in file order; addresses are not compared.
    [[nodiscard]] static QList<Subscription> missingSubscriptions(const QList<CalendarRef> &calendars);
    // Opens the subscription's address as "webcal://" (an "https://" or "http://" one rewritten);
    // an address that is not a valid webcal address opens nothing.
    static void subscribe(const Subscription &subscription);
    // What opens addresses (the desktop's handler by default); none puts the default back.
    static void setOpenerForTests(std::function<void(const QUrl &)> opener);
};

} // namespace tessel::calendar
