#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessel {

// The feedback hub's general list of feature tags of failure records and journey steps. Only the raw
// value travels: it is the tag that is stored and sent. A plain value, any thread.
enum class NimbrelFeature {
    signin,
    onboarding,
    open,
    sync,
    save,
    share,
    purchase,
    search,
    ai,
    capture,
    playback,
    settings,
    permission,
    network,
    other,
    importing,
    exporting
};

[[nodiscard]] QString rawValue(NimbrelFeature feature);
// None for any text that is not one of the raw values, exactly ("import" is `importing`).
[[nodiscard]] std::optional<NimbrelFeature> nimbrelFeature(const QString &raw);
// Every tag, in declaration order.
[[nodiscard]] QList<NimbrelFeature> allNimbrelFeatures();

} // namespace tessel
