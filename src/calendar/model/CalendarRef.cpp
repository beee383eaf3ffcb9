/*
 * Judges by the title alone whether a calendar counts as a birthdays calendar.
 */
#include "calendar/model/CalendarRef.h"

#include <QRegularExpression>

namespace tessel::calendar {

bool CalendarRef::isBirthdays() const
{
    // Built once, on the first call; the Unicode option makes accented letters count as word
    // letters at "\b".
    static const QRegularExpression word(QStringLiteral("\\bbirthdays?\\b"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::UseUnicodePropertiesOption);
    return word.match(title).hasMatch();
}

} // namespace tessel::calendar
