#pragma once

#include <QFont>
#include <QString>

namespace tessel::calendar {

// The font design chosen under "theme.type", and the fonts it gives. Main thread (fonts).
namespace TesselType {
enum class Design { standard, rounded, serif };
// "rounded" and "serif" exactly; any other text (including "default", "" and "Serif") is the default.
[[nodiscard]] Design design(const QString &typeId);
// `base` in the design's family: the bundled serif display font for serif, a rounded family when one
// is installed for rounded (else `base` unchanged), `base` for the default.
[[nodiscard]] QFont apply(Design design, const QFont &base);
// The family the serif design uses, loaded from the bundled font files on first use.
[[nodiscard]] QString serifFamily();
} // namespace TesselType

} // namespace tessel::calendar
