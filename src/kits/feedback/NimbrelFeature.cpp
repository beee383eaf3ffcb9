/*
 * Maps each feature to its text and back, with `rawValue` as the single table for both directions
 * and `allNimbrelFeatures` as the list that the reverse lookup walks.
 */
#include "kits/feedback/NimbrelFeature.h"

namespace tessel {

QString rawValue(NimbrelFeature feature)
{
    switch (feature) {
    case NimbrelFeature::signin:
        return QStringLiteral("signin");
    case NimbrelFeature::onboarding:
        return QStringLiteral("onboarding");
    case NimbrelFeature::open:
        return QStringLiteral("open");
    case NimbrelFeature::sync:
        return QStringLiteral("sync");
    case NimbrelFeature::save:
        return QStringLiteral("save");
    case NimbrelFeature::share:
        return QStringLiteral("share");
    case NimbrelFeature::purchase:
        return QStringLiteral("purchase");
    case NimbrelFeature::search:
        return QStringLiteral("search");
    case NimbrelFeature::ai:
        return QStringLiteral("ai");
    case NimbrelFeature::capture:
        return QStringLiteral("capture");
    case NimbrelFeature::playback:
        return QStringLiteral("playback");
    case NimbrelFeature::settings:
        return QStringLiteral("settings");
    case NimbrelFeature::permission:
        return QStringLiteral("permission");
    case NimbrelFeature::network:
        return QStringLiteral("network");
    case NimbrelFeature::other:
        return QStringLiteral("other");
    // This text and the next differ from their enumerators: `export` is a C++ keyword and can't
    // name one. Take the text from `rawValue` and don't assume that it matches the name in code.
    case NimbrelFeature::importing:
        return QStringLiteral("import");
    case NimbrelFeature::exporting:
        return QStringLiteral("export");
    }
    // Reached only by a value outside the cases above, such as one cast from a number; the result
    // is a null string.
    return {};
}

// The compiler does not check this list against the enum: a feature left out still gets its text
// from `rawValue`, but `nimbrelFeature` finds nothing for that text.
QList<NimbrelFeature> allNimbrelFeatures()
{
    return {NimbrelFeature::signin,     NimbrelFeature::onboarding, NimbrelFeature::open,
            NimbrelFeature::sync,       NimbrelFeature::save,       NimbrelFeature::share,
            NimbrelFeature::purchase,   NimbrelFeature::search,     NimbrelFeature::ai,
            NimbrelFeature::capture,    NimbrelFeature::playback,   NimbrelFeature::settings,
            NimbrelFeature::permission, NimbrelFeature::network,    NimbrelFeature::other,
            NimbrelFeature::importing,  NimbrelFeature::exporting};
}

// The match is exact and case-sensitive: "import" gives `importing`, while "importing" and
// "Import" give none.
std::optional<NimbrelFeature> nimbrelFeature(const QString &raw)
{
    for (const NimbrelFeature feature : allNimbrelFeatures())
        if (rawValue(feature) == raw) return feature;
    return std::nullopt;
}

} // namespace tessel
