#include "calendar/invites/InviteStore.h"

#include "engine/IsoDate.h"
#include "platform/TextCut.h"

#include <QTextBoundaryFinder>

namespace tessel::calendar {

namespace {
constexpr qsizetype inviteDayCharacters = 10;

bool inviteHasDayLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        if (++count > inviteDayCharacters) return false;
    return count == inviteDayCharacters;
}
} // namespace

std::optional<QDateTime> InviteStore::parse(const QString &text, bool allDay)
{
    if (allDay || inviteHasDayLength(text)) {
        const QString day = TextCut::prefix(text, inviteDayCharacters);
        // The day reader takes exactly "yyyy-MM-dd"; a shorter text is no day.
        if (day.size() != inviteDayCharacters) return std::nullopt;
        return IsoDate::parseDate(QVariant(day));
    }
    return IsoDate::parseDate(QVariant(text));
}

} // namespace tessel::calendar
