#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel {

class StatsConfiguring;

// Where the usage statistics keep their files and what the host handed them: the configuration, the
// flush interval, the events file's size limit, the self-test switch, the folder, the session token,
// the last summary write error and the calls this process received. Process-wide and created on first
// use; any thread may read or set it, so a recording call never waits for the kit's queue.
class StatsPlaces
{
public:
    static constexpr const char *eventsFileName = "usage-events.jsonl";
    static constexpr int recordedCap = 1000;

    // Takes the configuration and points the folder at the one it names.
    static void configure(const StatsConfiguring *config);
    [[nodiscard]] static const StatsConfiguring *config();

    [[nodiscard]] static qint64 flushIntervalMs();
    static void setFlushIntervalMs(qint64 milliseconds);
    [[nodiscard]] static qint64 eventsMaxBytes();
    static void setEventsMaxBytes(qint64 bytes);
    // Read once from the command line ("--selftest…") unless set.
    [[nodiscard]] static bool underSelftest();
    static void setUnderSelftest(bool on);
    [[nodiscard]] static QString sessionToken();
    static void setSessionToken(const QString &token);
    [[nodiscard]] static std::optional<QString> lastWriteError();
    static void setLastWriteError(const std::optional<QString> &error);

    [[nodiscard]] static QString home();
    static void setHome(const QString &folder);
    // The folder the configuration names, whatever a test set `home` to.
    [[nodiscard]] static QString realHome();
    [[nodiscard]] static QString path();
    [[nodiscard]] static QString eventsPath();
    [[nodiscard]] static QString eventsRotatedPath();

    [[nodiscard]] static QString appKey();
    [[nodiscard]] static QSet<QString> known();
    [[nodiscard]] static QList<QPair<QString, QStringList>> knownFlows();
    [[nodiscard]] static bool flowHasStep(const QString &flow, const QString &step);
    [[nodiscard]] static QStringList builtIn();

    // A self-test run that still points at the real folder records nothing.
    [[nodiscard]] static bool muted();
    // Recording is off without a configuration and while muted.
    [[nodiscard]] static bool accepting();

    static void noteCall(const QString &call);
    [[nodiscard]] static QStringList recorded();
    static void clearRecorded();
};

} // namespace tessel
