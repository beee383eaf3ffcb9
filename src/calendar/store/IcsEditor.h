#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/store/IcsSeries.h"

#include <QByteArray>
#include <QString>

namespace tessel::calendar {

// Edits the text of one series file: everything the event store writes goes through here, so what
// the editor does not know (X- properties, alarms, other people's answers) is carried over as read.
// Each call takes the libical lock for its own file only.
namespace IcsEditor {
struct Outcome
{
    bool ok = false;
    QString error;
    QByteArray text;          // the file's new text; empty with `removeFile`
    bool removeFile = false;  // the series has nothing left
    QByteArray newSeriesText; // a split: the new series file
    QString newSeriesFile;
};

// A new one-off (or repeating, when `recurrenceRule` is set) event in its own file.
// `zoneSource`, when given, is the text of the file the event is copied from: when that file names its
// zone its own way (a TZID Qt does not know, with a VTIMEZONE), the new file carries the VTIMEZONE and
// writes its times under the same TZID while the event keeps that zone.
[[nodiscard]] QByteArray create(const EventRecord &event, const QString &uid,
                                const QByteArray &zoneSource = {});
// Writes `event` into its instance: the one-off or the master in place, else an override
// (RECURRENCE-ID) of the occurrence date, added when missing.
[[nodiscard]] Outcome saveThisEvent(const QByteArray &text, const EventRecord &event);
// Ends the series before the occurrence date and starts a new series file from the edited
// instance; later overrides and exceptions move with it. The first instance edits the series. An
// edited instance that is an override leaves the series the zone the series had, not its own.
[[nodiscard]] Outcome saveFutureEvents(const QByteArray &text, const IcsSeries &series,
                                       const EventRecord &event, const QString &newUid);
// One instance: an EXDATE (and its override goes); a one-off loses its file.
[[nodiscard]] Outcome removeThisEvent(const QByteArray &text, const EventRecord &event);
// The instance and every later one: UNTIL before it; from the first instance the whole file.
[[nodiscard]] Outcome removeFutureEvents(const QByteArray &text, const EventRecord &event);
} // namespace IcsEditor

} // namespace tessel::calendar
