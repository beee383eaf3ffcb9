/*
 * Folds text with ICU straight from Qt's UTF-16 units, and answers a search by folding both sides
 * under the same locale before looking for one in the other.
 */
#include "platform/CaseFold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <vector>

namespace tessel::CaseFold {

QString folded(const QString &text, const QLocale &locale)
{
    if (text.isEmpty()) return text;
    const bool turkic = locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
    const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const int32_t length = int32_t(text.size());
    // Full folding grows a text at most threefold; ICU says how much it needed when that is short.
    std::vector<UChar> out(size_t(length) * 3 + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = u_strFoldCase(out.data(), int32_t(out.size()), source, length, options, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow `written` holds the length ICU needs, so the second call has room for it and
        // a terminator.
        out.resize(size_t(written) + 1);
        status = U_ZERO_ERROR;
        written = u_strFoldCase(out.data(), int32_t(out.size()), source, length, options, &status);
    }
    if (U_FAILURE(status)) return text.toCaseFolded();
    return QString(reinterpret_cast<const QChar *>(out.data()), written);
}

bool contains(const QString &text, const QString &part, const QLocale &locale)
{
    if (part.isEmpty()) return true;
    return folded(text, locale).contains(folded(part, locale));
}

} // namespace tessel::CaseFold
