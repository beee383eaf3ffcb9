#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace tessel {

// The update kit's own self-tests. Each exercises one rule with controls, which must pass, and
// decoys, which the rule must refuse, and returns its failure lines (and notes); an empty list of
// failures means the rule holds. A case that cannot be set up gives a "NOT MEASURED" line, which is a
// failure too. They run on the calling thread and block it while they start processes.
namespace RKUpdate {

using Findings = std::pair<QStringList, QStringList>; // (failures, notes)

// Which app folders count as installed copies an update may replace.
[[nodiscard]] QStringList locationSelftest();
// When someone still counts as present.
[[nodiscard]] QStringList courtesySelftest();
// The swap script's test for a running copy, with role arguments that do not count. The second form
// takes the `running` function's builder, so a decoy builder can be measured.
[[nodiscard]] Findings copyCheckSelftest();
[[nodiscard]] Findings copyCheckSelftest(const std::function<QString(const QStringList &)> &runningFunction);
// The download gate: digest, archive, signature and signer, against archives of `bundle` (the
// folder this copy runs from unless given) signed with a throwaway key trusted for the test's length.
[[nodiscard]] Findings gateSelftest();
[[nodiscard]] Findings gateSelftest(const QString &bundle);
// Declared by the kit; no cases in this build.
[[nodiscard]] QStringList silentSwitchSelftest();
[[nodiscard]] QStringList headlessTargetSelftest();

} // namespace RKUpdate

} // namespace tessel
