#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tessel {

// Usage statistics of the menu bar face: one event per call, named area-dot-event ("app.launch").
// Minimal recorder until the statistics files are built: keeps the events in memory, in order.
namespace Stats {
void record(const QString &event, const QDateTime &now = QDateTime::currentDateTimeUtc());
void funnel(const QString &flow, const QString &step, const QDateTime &now = QDateTime::currentDateTimeUtc());
// Counts the launch's session (recorded as "session").
void noteSession(const QDateTime &now = QDateTime::currentDateTimeUtc());
// What was recorded so far, "event" or "funnel:flow:step", oldest first.
[[nodiscard]] QStringList recorded();
void clearRecorded();
} // namespace Stats

} // namespace tessel
