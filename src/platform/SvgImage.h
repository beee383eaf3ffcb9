#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QPainter;

namespace tessel {

// A bundled SVG symbol drawn into an image at the pixel density of the device a painter paints on, so
// that symbols stay sharp on scaled screens. Main thread (painting).
namespace SvgImage {
// `size` logical pixels square at the painter's device pixel ratio; a null image when the SVG does not
// load.
[[nodiscard]] QImage render(QPainter &painter, const QString &path, qreal size);
[[nodiscard]] QImage render(QPainter &painter, const QByteArray &svg, qreal size);
} // namespace SvgImage

} // namespace tessel
