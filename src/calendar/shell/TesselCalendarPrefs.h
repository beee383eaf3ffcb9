#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>

namespace tessel::calendar {

// The calendar window's preference facade: the one door through which the menu bar face reaches the
// calendar window's settings and cloud fill. Main thread.
// Minimal for now: hands the feed's rows to the cloud fill, judges them with a calendar store of its
// own, keeps the last rows and their range in memory and writes a small readout of them, until the
// window's shell is built.
namespace TesselCalendarPrefs {
// The account feed's event objects, as the web service sent them, over [from, to): parsed into the
// shared cloud fill.
void setCloudRows(const QList<QJsonObject> &rows, const QDateTime &from, const QDateTime &to);
// With full calendar access, reloads a store kept for this so the rows are merged while no window is
// open, and writes the readout 5 seconds later; without it, nothing.
void judgeFillInBackground();
// Writes "settings-readout.json" (pretty, sorted keys) in the program's data folder.
void writeReadout();

// What the cloud fill holds now, and how often it was replaced.
[[nodiscard]] QList<QJsonObject> cloudRows();
[[nodiscard]] QDateTime cloudFrom();
[[nodiscard]] QDateTime cloudTo();
[[nodiscard]] int cloudReplacements();
} // namespace TesselCalendarPrefs

} // namespace tessel::calendar
