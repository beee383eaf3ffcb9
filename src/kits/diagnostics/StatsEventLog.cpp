/*
 * Turns usage events into compact JSON lines and moves them to disk in batches. Adding an event
 * only extends the list held in the state and marks it dirty; writing later joins that list, moves
 * a full log aside and appends the batch. The held lines are cleared only once the append has
 * succeeded, so after a failure they wait for the next write.
 */
#include "kits/diagnostics/StatsEventLog.h"

#include "kits/diagnostics/StatsPlaces.h"
#include "kits/diagnostics/StatsState.h"
#include "platform/AppBundle.h"
#include "platform/FileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tessel {

void StatsEventLog::append(StatsState &state, const QString &id, double time, std::optional<double> seconds)
{
    QJsonObject line;
    line.insert(QStringLiteral("b"), AppBundle::buildNumber());
    // A length is rounded to a tenth of a second, so 12.34 is logged as 12.3. An event without a
    // length has no "d" at all.
    if (seconds) line.insert(QStringLiteral("d"), std::round(*seconds * 10.0) / 10.0);
    line.insert(QStringLiteral("e"), id);
    line.insert(QStringLiteral("s"), StatsPlaces::sessionToken());
    line.insert(QStringLiteral("t"), std::round(time * 1000.0) / 1000.0);
    line.insert(QStringLiteral("v"), AppBundle::shortVersion());
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact);
    if (bytes.isEmpty()) return;
    state.memEvents.append(QString::fromUtf8(bytes));
    // The oldest lines go first: with 5001 held, one is removed from the front.
    if (state.memEvents.size() > pendingEventCap)
        state.memEvents.remove(0, state.memEvents.size() - pendingEventCap);
    state.dirty = true;
}

void StatsEventLog::write(StatsState &state)
{
    if (state.memEvents.isEmpty()) return;
    const QByteArray bytes = state.memEvents.join(QLatin1Char('\n')).toUtf8() + '\n';
    const QString folder = StatsPlaces::home();
    auto fail = [&state](const QString &why) { state.lastEventWriteError = why; };
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return fail(QStringLiteral("could not create the folder ") + folder);
    const QString events = StatsPlaces::eventsPath();
    const QFileInfo info(events);
    // The size is checked before the append, so one batch may carry the log past the limit; the
    // next write then moves it aside.
    if (info.exists() && info.size() >= StatsPlaces::eventsMaxBytes()) {
        // QFile::rename does not replace an existing file, so the earlier rotated log has to go
        // first. One rotated log is kept.
        QFile::remove(StatsPlaces::eventsRotatedPath());
        if (!QFile::rename(events, StatsPlaces::eventsRotatedPath()))
            return fail(QStringLiteral("could not move ") + events + QStringLiteral(" aside"));
    }
    // Added whole or not at all: a failed append leaves the log as it was.
    if (const FileSave::Result written = FileSave::append(events, bytes); !written.ok())
        return fail(written.sentence);
    state.memEvents.clear();
    state.lastEventWriteError.reset();
}

} // namespace tessel
