#pragma once

#include <QLocale>
#include <QString>

namespace tessel {

// Case-blind text comparison as a person's language expects it, through ICU's full case folding
// ("Straße" holds "STRASSE"); Turkish and Azerbaijani keep their dotted and dotless i apart. Plain
// functions, any thread.
namespace CaseFold {
// The text folded for the locale's language.
[[nodiscard]] QString folded(const QString &text, const QLocale &locale = QLocale());
// Whether `text` holds `part`, case aside; an empty part is held by every text.
[[nodiscard]] bool contains(const QString &text, const QString &part, const QLocale &locale = QLocale());
} // namespace CaseFold

} // namespace tessel
