#pragma once

// Private to the usage statistics kit: the state its queue owns and the helpers shared by the
// recording side (Stats.cpp) and the summary file (StatsSummary.cpp).

#include "kits/diagnostics/Stats.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel {
class SerialQueue;
class StatsConfiguring;
} // namespace tessel

namespace tessel::statsdetail {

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

// Everything below is read and written only on the kit's queue.
struct StatsState
{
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
};

StatsState &state();
SerialQueue &queue();
const StatsConfiguring *config();
QString realHome();

// Seconds since 1970 and back.
double secondsOf(const QDateTime &time);
QDateTime timeOf(double seconds);

void loadLocked();
void flushLocked(double now);
void writeSummaryLocked(double now);
void appendEventLocked(const QString &id, double time, std::optional<double> seconds);
void countUseLocked(const QString &id, double time);
void observeLifecycleLocked();
void scheduleFlushLocked();
void closeSpanLocked(const QString &id, double start, double endTime);
QString statsSpanKeyOf(const QString &id, const QString &key);
// Recording is off without a configuration and while muted.
bool statsAccepting();

} // namespace tessel::statsdetail
