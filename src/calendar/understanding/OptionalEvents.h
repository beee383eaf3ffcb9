#pragma once

#include "calendar/model/Occurrence.h"

#include <QRectF>
#include <QString>
#include <QtGlobal>

class QPainter;

namespace tessel::calendar {

// Optional events: an occurrence on a calendar titled "Optional", or whose title begins with the
// word optional or ends in a bracketed tag holding it, and the dotted border that marks one. The
// least of it until event understanding is built: the tests and the border, not the answers. Pure;
// main thread for painting.
namespace OptionalEvents {
// The title, trimmed of spaces and tabs, is "Optional" in any letter case.
[[nodiscard]] bool isOptionalCalendar(const QString &title);
// The title begins with the word optional (perhaps bracketed, then ":" or "-") or ends in a
// bracketed tag holding it.
[[nodiscard]] bool tagged(const QString &title);
// Never for a declined or canceled occurrence; else on an optional calendar or with a tagged title.
[[nodiscard]] bool isOptional(const Occurrence &occurrence);
// The dotted border of an optional event over `rect`: a rounded rectangle of `radius` stroked inside
// its edge in the 0xRRGGBB colour, round dots every 2.4 widths; nothing when `on` is false.
void optionalLook(QPainter &painter, const QRectF &rect, bool on, quint32 hex, double radius,
                  double width = 1.6);
} // namespace OptionalEvents

} // namespace tessel::calendar
