#pragma once

#include "kits/diagnostics/StatsConfiguring.h"

namespace tessel::menubar {

// The usage statistics' settings for this application: its key, its data folder, the 38 feature ids
// that may be counted and the onboarding funnel. Handed to the kit at start-up by `install()`.
class StatsConfig final : public StatsConfiguring
{
public:
    static const StatsConfig &shared();
    // Gives the kit this configuration; call once, before anything records.
    static void install();

    QString appKey() const override;
    QString supportName() const override;
    QString legacySupportName() const override;
    QString fileName() const override;
    QString homeOverride() const override;
    QSet<QString> known() const override;
    QList<QPair<QString, QStringList>> knownFlows() const override;

    // The known ids in the order the configuration lists them.
    [[nodiscard]] static QStringList knownInOrder();

private:
    StatsConfig() = default;
};

} // namespace tessel::menubar
