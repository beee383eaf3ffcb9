#pragma once

#include <QColor>

namespace tessel {

// The colour of text and symbols drawn on an accent: near-black on light accents, white on dark ones
// and on colours that have no sRGB form. Pure; any thread.
namespace FeedbackInk {
// sRGB 0.1, 0.1, 0.12, opaque.
[[nodiscard]] QColor darkInk();
[[nodiscard]] QColor accentInk(const QColor &accent);
} // namespace FeedbackInk

} // namespace tessel
