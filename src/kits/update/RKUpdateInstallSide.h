#pragma once

#include "kits/update/RKUpdateFeed.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace tessel {

class RKUpdateError;

// The one seam between the update kit's check cycle and headless update and its install side:
// download and verification, the pending hold, the courtesy hold, the held-install retry, the install
// confirmation, the swap and the failure sentence for people. Every step that may fail throws an
// `RKUpdateError`. The production side is the kit's own (RKUpdateDownload, RKUpdateHolds,
// RKUpdateSwap); tests may put fakes in its place. Set before the kit starts (or between checks in
// tests); read on the check's worker thread.
struct RKUpdateInstallSide
{
    // Downloads, verifies and stages the entry's archive; the staged app folder.
    std::function<QUrl(const RKUpdate::Appcast &)> downloadAndVerify;
    // Records the staged folder as the pending update (nothing once a swap is scheduled).
    std::function<void(const QUrl &staged, const RKUpdate::Appcast &)> hold;
    // True while the application should wait for the person to be away.
    std::function<bool()> courtesyHolds;
    // Arranges a later retry of the held install.
    std::function<void()> armLiveWorkRetry;
    // Shows the install confirmation on the main thread; `answer` runs once with the person's choice.
    std::function<void(const RKUpdate::Appcast &, std::function<void(bool)> answer)> confirm;
    // The plain sentence for a failed update.
    std::function<QString(const RKUpdateError &)> plainFailure;
    // Hands the staged folder to the swap; throws when the swap cannot start.
    std::function<void(const QUrl &staged, bool relaunch, bool foreground, const QString &markVersion)>
        swapAndRelaunch;
    // Writes the relaunch record before the headless update asks a running copy to quit.
    std::function<void(qint64 pid)> writeRelaunchRecord;

    [[nodiscard]] static RKUpdateInstallSide production();
    [[nodiscard]] static RKUpdateInstallSide current();
    static void use(RKUpdateInstallSide side);
};

} // namespace tessel
