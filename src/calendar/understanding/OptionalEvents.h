#pragma once

#include "calendar/model/Occurrence.h"

#include <QRectF>
#include <QRegularExpression>
#include <QtGlobal>

class QPainter;

namespace tessel::calendar {

// Optional events: offers in the person's calendars (a screening, a mixer) rather than commitments,
// and the dotted border that marks one. Pure; the patterns are compiled once. Any thread, but
// painting on the main thread. Taking or passing one is `OptionalAnswers` (store).
namespace OptionalEvents {
// A leading optional marker: "Optional: …", "(optional) - …".
[[nodiscard]] const QRegularExpression &leadRE();
// A parenthesised tag ending the title; group 1 is its inside.
[[nodiscard]] const QRegularExpression &tagRE();
// The word OPTIONAL, in any case.
[[nodiscard]] const QRegularExpression &wordRE();

// A calendar titled "Optional" in any case, blanks and tabs around it aside.
[[nodiscard]] bool isOptionalCalendar(const QString &title);
// The title carries an optional marker: a leading one, or the word in its trailing tag.
[[nodiscard]] bool tagged(const QString &title);
// True for an occurrence that is neither declined nor canceled and is on an optional calendar or
// tagged optional.
[[nodiscard]] bool isOptional(const Occurrence &occurrence);
// The title without its optional markers; the trailing tag keeps its other pieces
// ("Screening (OPTIONAL, NOT REGISTERED)" gives "Screening (NOT REGISTERED)").
[[nodiscard]] QString committedTitle(const QString &title);

// The dash pattern of the border for a line `width` wide, in pen widths as Qt counts: a 0.1-point
// dash (a dot with round caps) every 2.4 widths.
[[nodiscard]] QList<qreal> dashPattern(double width);
// The dotted border of an optional event over `rect`: a rounded rectangle of `radius` stroked inside
// its edge in the 0xRRGGBB colour; nothing when `on` is false.
void optionalLook(QPainter &painter, const QRectF &rect, bool on, quint32 hex, double radius,
                  double width = 1.6);
} // namespace OptionalEvents

} // namespace tessel::calendar
