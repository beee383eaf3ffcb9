/*
 * Fails each prompt on a later turn of the loop, so the caller already holds the cancel hook,
 * which shares one flag with the pending failure.
 */
#include "kits/ai/AppleOnDeviceModel.h"

#include <QTimer>

#include <memory>

namespace tessel {

NimbrelAICancel AppleOnDeviceModel::respond(const std::optional<QString> &, const QString &,
                                            std::function<void(NimbrelAIOutcome<QString>)> done)
{
    auto cancelled = std::make_shared<bool>(false);
    QTimer::singleShot(0, [cancelled, done = std::move(done)] {
        if (!*cancelled) done(NimbrelAIError::onDeviceUnavailable());
    });
    return [cancelled] { *cancelled = true; };
}

} // namespace tessel
