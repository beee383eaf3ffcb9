#include "kits/feedback/FeedbackInk.h"

namespace tessel::FeedbackInk {

namespace {
// Above this weighted luminance an accent reads as light.
constexpr double lightAccentLuminance = 0.55;
} // namespace

QColor darkInk()
{
    return QColor::fromRgbF(0.1f, 0.1f, 0.12f, 1.0f);
}

QColor accentInk(const QColor &accent)
{
    if (!accent.isValid()) return Qt::white;
    const QColor srgb = accent.toRgb();
    const double luminance = 0.2126 * srgb.redF() + 0.7152 * srgb.greenF() + 0.0722 * srgb.blueF();
    return luminance > lightAccentLuminance ? darkInk() : QColor(Qt::white);
}

} // namespace tessel::FeedbackInk
