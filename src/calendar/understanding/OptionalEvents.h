#pragma once

#include "calendar/model/Occurrence.h"

#include <QRectF>
#include <QString>
#include <QtGlobal>

class QPainter;

namespace tessel::calendar {

// Optional events: meetings the person may skip, and the dotted border that marks one. Pure; any
// thread, but painting on the main thread.
namespace OptionalEvents {
// True for an occurrence that is neither declined nor canceled and is marked optional: its calendar's
// title, trimmed, is "Optional" in any letter case; or its title begins with the word "optional"
// (perhaps in brackets, perhaps followed by ":" or "-"); or it ends in a bracketed tag holding that
// word ("Design sync (optional)", "[Optional for leads]").
[[nodiscard]] bool isOptional(const Occurrence &occurrence);
// A title marked optional: it begins with the word (perhaps bracketed, perhaps followed by ":" or "-")
// or ends in a bracketed tag holding it.
[[nodiscard]] bool tagged(const QString &title);
// A calendar whose trimmed title is "Optional" in any letter case.
[[nodiscard]] bool isOptionalCalendar(const QString &title);
// The title an optional event takes when it is added to one's own calendar: a leading optional word
// goes, and the optional entry of a trailing tag goes (the whole tag when it held nothing else).
[[nodiscard]] QString committedTitle(const QString &title);
// The dotted border of an optional event over `rect`: a rounded rectangle of `radius` stroked inside
// its edge in the 0xRRGGBB colour, round dots every 2.4 widths; nothing when `on` is false.
void optionalLook(QPainter &painter, const QRectF &rect, bool on, quint32 hex, double radius,
                  double width = 1.6);
} // namespace OptionalEvents

} // namespace tessel::calendar
