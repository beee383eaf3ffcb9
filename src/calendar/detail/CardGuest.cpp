/*
 * Derives what a guest list shows from a guest's name and status: word, icon, colour, initials and
 * a summary count. Nothing is cached, so each call reflects the fields as they are at that moment.
 * The switches name every status and have no default, so that a compiler can warn when a status is
 * added and not handled.
 */
#include "calendar/detail/CardGuest.h"

#include "calendar/look/Theme.h"
#include "platform/TextCut.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace tessel::calendar {

QString CardGuest::word() const
{
    switch (status) {
    case Status::going:
        return QStringLiteral("Going");
    case Status::maybe:
        return QStringLiteral("Maybe");
    case Status::notGoing:
        return QStringLiteral("Not going");
    case Status::noReply:
        return QStringLiteral("No reply");
    case Status::unknown:
        break;
    }
    // An unknown status gives an empty string, so a caller that joins texts has to allow for that.
    return {};
}

QString CardGuest::icon() const
{
    switch (status) {
    case Status::going:
        return QStringLiteral("checkmark.circle.fill");
    case Status::maybe:
        return QStringLiteral("questionmark.circle");
    case Status::notGoing:
        return QStringLiteral("xmark.circle");
    case Status::noReply:
        return QStringLiteral("circle.dashed");
    case Status::unknown:
        break;
    }
    return QStringLiteral("person");
}

DynamicColor CardGuest::tint() const
{
    switch (status) {
    case Status::going:
        return Theme::ok();
    case Status::maybe:
        return Theme::accent();
    // These three share the muted colour; the word and the icon tell them apart.
    case Status::notGoing:
    case Status::noReply:
    case Status::unknown:
        break;
    }
    return Theme::muted();
}

QString CardGuest::initials() const
{
    // Only these split: other white space (a tab) stays inside a piece.
    static const QString separators = QStringLiteral(" .@()");
    QStringList pieces;
    QString piece;
    for (const QChar c : name) {
        if (separators.contains(c)) {
            // Separators in a row, or at either end, leave an empty piece, which is dropped. "Room
            // 4 (North)" gives Room, 4 and North.
            if (!piece.isEmpty()) pieces.append(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last piece has no separator after it, so the loop leaves it to be added here.
    if (!piece.isEmpty()) pieces.append(piece);
    // An empty name, or one made of separators alone, ends here, which also makes first() below
    // valid.
    if (pieces.isEmpty()) return QStringLiteral("?");
    QString out = TextCut::prefix(pieces.first(), 1).toUpper();
    // The last piece counts, not the second: "Room 4 (North)" gives "RN", and "Room" alone gives
    // "R".
    if (pieces.size() >= 2) out += TextCut::prefix(pieces.last(), 1).toUpper();
    return out;
}

std::optional<QString> CardGuest::tally(const QList<CardGuest> &guests)
{
    struct Part
    {
        Status status;
        const char *word;
    };
    // This order is the order of the summary, whatever the order of the guests.
    static constexpr std::array<Part, 4> parts{{{Status::going, "going"},
                                                {Status::maybe, "maybe"},
                                                {Status::notGoing, "not going"},
                                                {Status::noReply, "no reply"}}};
    QStringList out;
    for (const Part &part : parts) {
        const auto count = std::count_if(guests.begin(), guests.end(),
                                         [&](const CardGuest &g) { return g.status == part.status; });
        // Statuses nobody has are left out: three going and one without a reply give "3 going, 1
        // no reply".
        if (count > 0) out.append(QString::number(count) + QLatin1Char(' ') + QLatin1String(part.word));
    }
    // Reached for an empty list and also when every guest's status is unknown, as that status is
    // not among the parts.
    if (out.isEmpty()) return std::nullopt;
    return out.join(QStringLiteral(", "));
}

size_t qHash(const CardGuest &guest, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, guest.name);
    // Mixing in the presence as well lets an absent sub hash differently from an empty one.
    seed = combine(seed, guest.sub.has_value());
    if (guest.sub) seed = combine(seed, *guest.sub);
    seed = combine(seed, int(guest.status));
    seed = combine(seed, guest.organizer);
    seed = combine(seed, guest.me);
    // Equal guests must hash equally, so a field that equality ignores must not be mixed in.
    return seed;
}

} // namespace tessel::calendar
