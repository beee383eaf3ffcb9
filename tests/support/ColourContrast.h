#pragma once

#include <QColor>

namespace tessel::test {

// The WCAG 2.0 contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
[[nodiscard]] double contrastRatio(const QColor &a, const QColor &b);

} // namespace tessel::test
