#pragma once

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel {

class SerialQueue;

// The counts, open spans and pending event lines of the usage statistics. The one instance is made on
// first use, kept for the process and read and written only on the kit's serial queue (`queue`), so
// nothing in it needs a lock.
struct StatsState
{
    struct FeatureCount
    {
        qint64 n = 0;
        double first = 0;
        double last = 0;
    };
    struct OpenSpan
    {
        QString id;
        double start = 0;
    };

    QHash<QString, FeatureCount> mem;
    QHash<QString, QMap<QString, qint64>> memDaily;
    QMap<QString, qint64> memFunnel;
    qint64 memLaunches = 0;
    QStringList memDays;
    QHash<QString, double> memDur;
    QHash<QString, OpenSpan> openSpans;
    QHash<QString, QString> suspended;
    QStringList memEvents;
    bool loaded = false;
    bool observing = false;
    bool writeBlocked = false;
    bool dirty = false;
    bool flushScheduled = false;
    quint64 generation = 0;
    std::optional<QString> lastEventWriteError;

    // On the queue only.
    [[nodiscard]] static StatsState &shared();
    // "<appKey>.stats"; its worker runs until exit.
    [[nodiscard]] static SerialQueue &queue();

    // Seconds since 1970 and back.
    [[nodiscard]] static double secondsOf(const QDateTime &time);
    [[nodiscard]] static QDateTime timeOf(double seconds);
};

} // namespace tessel
