#pragma once

#include <QFont>
#include <QStringList>

namespace tessel::calendar {

// Text laid out for painting: broken into lines of a width, the last allowed line cut with an
// ellipsis when the text goes on; or one line shrunk toward a least scale before it is cut. Pure;
// main thread (fonts).
namespace TextLines {
// The lines of `text` in `width`; `maxLines` 0 allows any number.
[[nodiscard]] QStringList wrap(const QString &text, const QFont &font, qreal width, int maxLines = 0);
// `font` shrunk just enough for `text` to fit `width` on one line, but not below `minScale` of its size.
[[nodiscard]] QFont shrunk(const QString &text, const QFont &font, qreal width, qreal minScale);
// `text` on one line of `width`, cut with an ellipsis when it does not fit.
[[nodiscard]] QString elided(const QString &text, const QFont &font, qreal width);
} // namespace TextLines

} // namespace tessel::calendar
