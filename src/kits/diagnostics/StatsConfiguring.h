#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tessel {

// The settings a host application gives the usage statistics kit at start-up (`Stats::configure`).
// Until one is given the kit knows no ids and records nothing.
class StatsConfiguring
{
public:
    virtual ~StatsConfiguring() = default;

    // Names the application in the summary file and the queue label.
    [[nodiscard]] virtual QString appKey() const = 0;
    // The folder under the user's data folder that holds the files.
    [[nodiscard]] virtual QString supportName() const = 0;
    // An earlier folder name whose summary file is carried over; empty for none.
    [[nodiscard]] virtual QString legacySupportName() const = 0;
    // The summary file's name ("usage-stats.json").
    [[nodiscard]] virtual QString fileName() const = 0;
    // A full folder path used instead of the data folder; empty for none.
    [[nodiscard]] virtual QString homeOverride() const = 0;
    // The feature ids that may be counted.
    [[nodiscard]] virtual QSet<QString> known() const = 0;
    // The funnels whose steps may be counted, each with its steps in order.
    [[nodiscard]] virtual QList<QPair<QString, QStringList>> knownFlows() const = 0;
};

} // namespace tessel
