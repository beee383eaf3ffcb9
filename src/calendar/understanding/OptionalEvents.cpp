#include "calendar/understanding/OptionalEvents.h"

#include <QRegularExpression>

namespace tessel::calendar::OptionalEvents {

namespace {
const QRegularExpression &optionalPrefix()
{
    // "Optional: …", "optional - …", "(Optional) …", "[optional] …", "Optional …"
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*[\(\[]?\s*optional\b\s*[\)\]]?\s*[:\-]?)"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &optionalTag()
{
    // A bracketed tag at the end that holds the word: "(optional)", "[Optional for leads]".
    static const QRegularExpression pattern(
        QStringLiteral(R"([\(\[][^\(\)\[\]]*\boptional\b[^\(\)\[\]]*[\)\]]\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}
} // namespace

bool isOptional(const Occurrence &occurrence)
{
    if (occurrence.declined || occurrence.canceled) return false;
    if (occurrence.calendarTitle.trimmed().compare(QLatin1String("Optional"), Qt::CaseInsensitive) == 0)
        return true;
    return optionalPrefix().match(occurrence.title).hasMatch() ||
           optionalTag().match(occurrence.title).hasMatch();
}

} // namespace tessel::calendar::OptionalEvents
