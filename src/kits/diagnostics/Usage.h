#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel {

// The calendar window's own record of which features the person touches: one event (raw value and
// time) per use in "usage.json" in the program's data folder, newest 5000 kept. The settings sheet's
// usage page reads counts per feature and clears the record. Nothing leaves the machine.
//
// All file work runs on one serial queue ("tessel.calendar.usage"): `record` and `clear` return at
// once, `counts` waits for the queue. A file that is readable but not a list of events is moved aside
// to "usage.json.unreadable-<seconds>" and a new one starts; a file that cannot be read (or will not
// move aside) is never overwritten, and new events wait in memory until it can be read.
namespace Usage {

enum class Feature {
    appOpen,
    accessAsked,
    today,
    gridToggle,
    gridDay,
    gridMonth,
    eventOpen,
    openInCalendar,
    searchOpen,
    searchResult,
    searchScope,
    weatherOn,
    weatherSheet,
    calendarsOpen,
    calendarToggle,
    settingsOpen,
    diagnosticsCopy,
    accessPreview,
    appearance,
    alertsOn,
    alertsOff,
    alertRules,
    alertTest,
    alertJoin,
    alertHandled,
    viewMenu,
    viewDuzEradez,
    viewAgenda,
    viewYear,
    signInCard,
    landscape,
    setApply,
    setSave,
    add,
    inboxOpen,
    rsvp,
    rsvpAll,
    reschedule,
    duplicate,
    share,
    edit,
    hide,
    unhide,
    zones,
    template_,
    addressSuggest,
    addressUse,
    addressAuto,
    typed,
    draft,
    refresh,
    undo,
    ask,
    askAction,
    reconnect,
    dupeMerge,
    dupeKeep,
    skin,
    optionalAdd,
    optionalPass
};

struct Event
{
    QString id;
    QDateTime at;
    bool operator==(const Event &) const = default;
};

inline constexpr int keptEvents = 5000;

[[nodiscard]] const QList<Feature> &allCases();
[[nodiscard]] QString text(Feature feature);
[[nodiscard]] std::optional<Feature> featureFromText(const QString &raw);
// The past-tense sentence of the usage page, or the text itself when it has none.
[[nodiscard]] QString title(const QString &raw);

// Counts one use now (the time is taken on the calling thread).
void record(Feature feature);
void record(Feature feature, const QDateTime &at);
// The raw-value form; a text that is no feature's raw value is ignored.
void record(const QString &feature);
// Counts per raw value of the events at or after `since`, most first, ties by raw value ascending.
[[nodiscard]] QList<QPair<QString, int>> counts(const QDateTime &since);
// Forgets every event and removes the file.
void clear();

// The file: "usage.json" in the program's data folder.
[[nodiscard]] QString filePath();
// Events waiting for an unreadable file; waits for the queue.
[[nodiscard]] int heldCount();
// Waits until work queued so far has run.
void waitForQueue();
// Forgets the cached file content and held events (tests move HOME).
void _resetForTests();
// The features this process was asked to count (raw values as passed), oldest first, newest 1000.
[[nodiscard]] QStringList recorded();

} // namespace Usage

} // namespace tessel
