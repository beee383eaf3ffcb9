// The text rules of attendance classification: the shared patterns, meeting links, the mode of
// attendance, names, trips and the person behind an e-mail calendar.
#include "calendar/rules/AttendanceLayers.h"

#include "platform/TextCut.h"

#include <QTextBoundaryFinder>

namespace tessel::calendar::AttendanceLayers {

namespace {

// Unicode properties make `\b`, `\w` and `\s` treat letters such as "é" as letters.
constexpr auto layerOpts = QRegularExpression::UseUnicodePropertiesOption;
constexpr auto layerOptsI =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;
// Multiline mode lets `^` and `$` match at every line, so a marker line is found anywhere in the
// notes. Case still counts here.
constexpr auto layerOptsLines =
    QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::MultilineOption;

// The meeting services' hosts and paths, without scheme or "www.".
const QString layerOnlineHosts = QStringLiteral(
    R"(zoom\.us|meet\.google\.com|teams\.microsoft\.com|teams\.live\.com|webex\.com|whereby\.com|gotomeeting|)"
    R"(kestrano\.com/zoom|riverside\.fm|streamyard|hopin\.com|crowdcast|youtube\.com/live|linkedin\.com/events)");

// The constructor's list decides which patterns are checked and optimised, so a new member has to
// be added there too, and to `patterns()` if it is to be listed.
struct LayerPatterns
{
    QRegularExpression onlineRE{layerOnlineHosts, layerOptsI};
    QRegularExpression onlineWordRE{
        QStringLiteral(
            R"(^\s*(virtual|online|zoom|webinar|video call|google meet|microsoft teams|teams|remote|livestream)\b)"),
        layerOptsI};
    QRegularExpression titleOnlineRE{
        QStringLiteral(R"(\b(virtual|webinar|online session|livestream|zoom call)\b)"), layerOptsI};
    // Captures the last bracketed text, and only when it ends the title: "Dinner (Berlin) (HOLD)"
    // gives "HOLD". Nested brackets are excluded from the capture.
    QRegularExpression tagRE{QStringLiteral(R"(\(([^()]*)\)\s*$)"), layerOptsI};
    // "NOT REGISTERED" also contains the word "REGISTERED" that `goingTagRE` looks for, so `read`
    // has to test this pattern first.
    QRegularExpression maybeTagRE{
        QStringLiteral(
            R"(\b(OPTIONAL|NOT REGISTERED|NOT RSVPED|NOT RSVP'D|TENTATIVE|MAYBE|PROPOSED|PENCIL(?:ED)?|HOLD)\b)"),
        layerOptsI};
    QRegularExpression goingTagRE{
        QStringLiteral(R"(\b(REGISTERED|CONFIRMED|RSVPED|RSVP'D|ATTENDING|BOOKED)\b)"), layerOptsI};
    QRegularExpression maybeTitleRE{QStringLiteral(R"(^\s*\(?(proposed|tentative|maybe|optional)\b)"),
                                    layerOptsI};
    // The closing `\b` after "é" matches at the end of a title only because Unicode properties are
    // on.
    QRegularExpression taskCalRE{QStringLiteral(R"(\b(tasks?|to-?dos?|reminders?|attach[eé])\b)"),
                                 layerOptsI};
    QRegularExpression datesCalRE{
        QStringLiteral(R"(\b(holidays?|birthdays?|anniversar(?:y|ies)|jewish holidays|observances?)\b)"),
        layerOptsI};
    QRegularExpression datesTitleRE{QStringLiteral(R"(\b(birthday|anniversary|bday)\b)"), layerOptsI};
    // Case-sensitive on purpose of the match: the name needs a capital first letter and at least
    // one more character. "Anna's work" captures "Anna", with a straight or a curly apostrophe.
    QRegularExpression possessiveCalRE{QStringLiteral(R"(^\s*([A-Z][a-zA-Z.-]+)['’]s\b)"), layerOpts};
    QRegularExpression tripLineRE{QStringLiteral(R"(^Trip:\s*(.+)$)"), layerOptsLines};
    QRegularExpression tripViaRE{QStringLiteral(R"(^(.+?) · via Roveline\s*$)"), layerOptsLines};
    QRegularExpression travelersRE{QStringLiteral(R"(^Travelers?:\s*(.+)$)"), layerOptsLines};
    QRegularExpression emailCalRE{QStringLiteral(R"(^\s*([^\s@]+)@([^\s@]+\.[a-z]{2,})\s*$)"), layerOptsI};
    // Captures one or two leading names before a travel word and a capitalised place: "Anna and
    // Ben to Lisbon" gives "Anna" and "Ben".
    QRegularExpression tripForRE{
        QStringLiteral(R"(^([A-Z][a-z]+)(?:\s+(?:and|&)\s+([A-Z][a-z]+))?\s+(?:to|in|visits?|at)\s+[A-Z])"),
        layerOpts};

    LayerPatterns()
    {
        for (QRegularExpression *re :
             {&onlineRE, &onlineWordRE, &titleOnlineRE, &tagRE, &maybeTagRE, &goingTagRE, &maybeTitleRE,
              &taskCalRE, &datesCalRE, &datesTitleRE, &possessiveCalRE, &tripLineRE, &tripViaRE, &travelersRE,
              &emailCalRE, &tripForRE}) {
            // The patterns are constants: one that does not compile is a programming error.
            if (!re->isValid()) qFatal("attendance pattern does not compile: %s", qPrintable(re->pattern()));
            // Compiles the pattern now instead of during a later match.
            re->optimize();
        }
    }
};

// Compiled once under the language's thread-safe static initialisation; QRegularExpression
// matching is reentrant on a shared const object. Never destroyed: the patterns are constants, and
// a worker still classifying while the process exits must not find them torn down.
const LayerPatterns &layerPatterns()
{
    static const LayerPatterns *const patterns = new LayerPatterns;
    return *patterns;
}

bool layerMatches(const QRegularExpression &re, const QString &text)
{
    return re.match(text).hasMatch();
}

// The captures of the first match (index 0 the whole match), or none without a match.
std::optional<QStringList> layerGroups(const QRegularExpression &re, const QString &text)
{
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    QStringList out;
    for (int i = 0; i <= m.lastCapturedIndex(); ++i)
        out.append(m.captured(i));
    // Qt's last captured index stops at the last group that took part. Padding with null strings
    // gives each result `captureCount()` + 1 entries: "Anna to Lisbon" under `tripForRE` still has
    // an entry for the second name.
    for (int i = m.lastCapturedIndex() + 1; i <= re.captureCount(); ++i)
        out.append(QString());
    return out;
}

QString layerTrimSpacesTabs(const QString &text)
{
    qsizetype a = 0, b = text.size();
    while (a < b && (text[a] == QLatin1Char(' ') || text[a] == QLatin1Char('\t')))
        ++a;
    while (b > a && (text[b - 1] == QLatin1Char(' ') || text[b - 1] == QLatin1Char('\t')))
        --b;
    return text.mid(a, b - a);
}

QStringList layerWords(const QString &text)
{
    static const QRegularExpression space(QStringLiteral(R"(\s+)"), layerOpts);
    return text.split(space, Qt::SkipEmptyParts);
}

// The rest of the word is cut by the head's length before upper-casing, because `toUpper` can
// lengthen it, as "ß" becomes "SS". Letters after the head keep their case.
QString layerCapitalised(const QString &word)
{
    if (word.isEmpty()) return word;
    const QString head = graphemePrefix(word, 1);
    return head.toUpper() + word.mid(head.size());
}

} // namespace

QString graphemePrefix(const QString &text, int count)
{
    return TextCut::prefix(text, count);
}

bool isMeetingLink(const QString &text)
{
    return !text.isEmpty() && layerMatches(layerPatterns().onlineRE, text);
}

// The first matching rule wins. A location that isn't blank settles the mode before the notes and
// title are looked at, so "Room 4" with a meeting link in the notes is in person, while a location
// starting with "Online" is online.
Mode mode(const Input &input)
{
    const LayerPatterns &p = layerPatterns();
    if (input.hasMeetingLink) return Mode::online;
    if (layerMatches(p.onlineRE, input.location)) return Mode::online;
    if (layerMatches(p.onlineWordRE, input.location)) return Mode::online;
    if (!input.location.trimmed().isEmpty()) return Mode::inPerson;
    if (layerMatches(p.onlineRE, input.notes)) return Mode::online;
    if (layerMatches(p.titleOnlineRE, input.title)) return Mode::online;
    return Mode::unknown;
}

// Lower-cased so that names can be compared directly; blank text gives an empty string.
QString first(const QString &text)
{
    const QStringList words = layerWords(text);
    return words.isEmpty() ? QString() : words.first().toLower();
}

// A single word counts as a first name alone, so it gives no last name.
QString last(const QString &text)
{
    const QStringList words = layerWords(text);
    return words.size() >= 2 ? words.last().toLower() : QString();
}

// A "Trip:" line wins over the other form. The result is also the key by which `trips` groups
// legs, so two legs belong together only when this text is identical.
QString trip(const QString &notes)
{
    const LayerPatterns &p = layerPatterns();
    auto g = layerGroups(p.tripLineRE, notes);
    if (!g) g = layerGroups(p.tripViaRE, notes);
    if (!g) return {};
    return graphemePrefix(layerTrimSpacesTabs(g->value(1)), 120);
}

// No travellers line gives nullopt, while a line holding only separators gives an empty list.
// Callers tell the two apart: `withTrips` leaves a reading alone as soon as a line exists.
std::optional<QStringList> travelers(const QString &notes)
{
    const auto g = layerGroups(layerPatterns().travelersRE, notes);
    if (!g) return std::nullopt;
    // Built per call on purpose: "and" separates only in lower case.
    const QRegularExpression separator(QStringLiteral(R"(\s*(?:,|;|\band\b|&)\s*)"), layerOpts);
    QStringList out;
    for (const QString &piece : g->value(1).split(separator)) {
        const QString name = layerTrimSpacesTabs(piece);
        // Neighbouring separators leave empty pieces: "Anna, Ben, and Carla" splits into "Anna",
        // "Ben", "" and "Carla", and the empty one is dropped.
        if (!name.isEmpty()) out.append(name);
    }
    return out.mid(0, 12);
}

// Builds the phrase from first names, each once: "ANNA Lee", "Anna" and "Ben Ito" give "Anna and
// Ben's trip". Without a usable name it falls back to a general phrase.
QString whoseTrip(const QStringList &travellers)
{
    QStringList words;
    for (const QString &name : travellers) {
        const QString word = first(name);
        if (word.isEmpty()) continue;
        const QString capital = layerCapitalised(word);
        if (!words.contains(capital)) words.append(capital);
    }
    QString phrase;
    if (words.isEmpty())
        phrase = QStringLiteral("someone else's trip");
    else if (words.size() == 1)
        phrase = words.first() + QStringLiteral("'s trip");
    else
        phrase = words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
                 words.last() + QStringLiteral("'s trip");
    return graphemePrefix(phrase, 60);
}

// Returns a name for the calendar's person, or an empty string when the title is not an address,
// the address looks like the owner's, or the owner has no name to compare with. Callers read the
// empty string as "not shown to be someone else's".
QString otherPersonsEmailCalendar(const QString &calendarTitle, const Owner &owner)
{
    const auto g = layerGroups(layerPatterns().emailCalRE, calendarTitle);
    if (!g) return {};
    const QString local = g->value(1);
    const QString address = (local + QLatin1Char('@') + g->value(2)).toLower();
    for (const QString &mine : owner.emails) {
        if (mine.toLower() == address) return {};
    }
    const QString firstName = first(owner.name);
    if (firstName.isEmpty()) return {};
    const QString lowerLocal = local.toLower();
    static const QRegularExpression pieceSeparators(QStringLiteral(R"([._+\-])"), layerOpts);
    const QStringList pieces = lowerLocal.split(pieceSeparators, Qt::SkipEmptyParts);
    // For "ben.ito" the first piece is "ben". A local part made only of separators has no pieces.
    const QString firstPiece = pieces.isEmpty() ? QString() : pieces.first();
    if (firstPiece == firstName) return {};
    const QString lastName = last(owner.name);
    if (!lastName.isEmpty()) {
        // For the owner "Anna Lee" this accepts exactly "alee", and any local part containing
        // "anna.lee" or "annalee".
        if (lowerLocal == graphemePrefix(firstName, 1) + lastName ||
            lowerLocal.contains(firstName + QLatin1Char('.') + lastName) ||
            lowerLocal.contains(firstName + lastName))
            return {};
    }
    // Only two or more plain letters pass for a name: "ben.ito" gives "Ben", while "b.ito" and
    // "ben7" give "someone else".
    static const QRegularExpression plainName(QStringLiteral("^[a-z]{2,}$"), layerOpts);
    if (plainName.match(firstPiece).hasMatch()) return layerCapitalised(firstPiece);
    return QStringLiteral("someone else");
}

// A possessive title naming the owner falls through to the e-mail test: for Anna, "Ben's work"
// gives "Ben" and "Anna's work" gives an empty string.
QString othersCalendar(const QString &calendarTitle, const Owner &owner)
{
    const auto g = layerGroups(layerPatterns().possessiveCalRE, calendarTitle);
    const QString firstName = first(owner.name);
    if (g && !firstName.isEmpty() && g->value(1).toLower() != firstName) return g->value(1);
    return otherPersonsEmailCalendar(calendarTitle, owner);
}

// `nameSet` and `ownerLast` must be lower case, as `names` and `last` return them. A last name
// missing on either side does not count against a match: for "Anna Lee", both "Anna" and "Anna
// Lee" match but "Anna Berg" does not.
bool namesOwner(const QString &name, const QSet<QString> &nameSet, const QString &ownerLast)
{
    if (!nameSet.contains(first(name))) return false;
    const QString theirLast = last(name);
    return ownerLast.isEmpty() || theirLast.isEmpty() || theirLast == ownerLast;
}

// Holds lower-case first names of the owner and the aliases. An empty set means the owner is
// unknown, and the rules that compare names are then skipped.
QSet<QString> names(const Owner &owner)
{
    QSet<QString> out;
    for (const QString &n : QStringList{owner.name} + owner.aliases) {
        const QString word = first(n);
        if (!word.isEmpty()) out.insert(word);
    }
    return out;
}

namespace {

Reading layerReading(AttendanceLayer layer, Mode m, const QString &why, bool sure)
{
    return Reading{layer, m, why, sure};
}

AttendanceLayer layerGoingOrOnline(Mode m)
{
    return m == Mode::online ? AttendanceLayer::online : AttendanceLayer::going;
}

// An empty list gives true, so callers rule that out before asking.
bool layerNoTravellerIsOwner(const QStringList &travellers, const QSet<QString> &nameSet,
                             const QString &ownerLast)
{
    for (const QString &t : travellers) {
        if (namesOwner(t, nameSet, ownerLast)) return false;
    }
    return true;
}

} // namespace

// Tries the rules in order and returns at the first that applies, so moving one changes results.
// The user's overrides come first, then the kind and owner of the calendar, a declined answer,
// trip notes, title tags and the other answers. The final fallbacks, for all-day events and events
// with no stronger sign, are marked as not sure.
Reading read(const Input &input, const Owner &owner, const QHash<QString, AttendanceLayer> &overrides)
{
    const LayerPatterns &p = layerPatterns();
    const Mode m = mode(input);
    const QSet<QString> nameSet = names(owner);

    // The event's own id is looked up before its series, so an override for one occurrence beats
    // that of the series. The reason "you" is also what `withTrips` recognises an override by.
    if (const auto it = overrides.constFind(input.id); it != overrides.cend())
        return layerReading(*it, m, QStringLiteral("you"), true);
    const QString series = input.seriesID.isEmpty() ? input.id : input.seriesID;
    if (const auto it = overrides.constFind(series); it != overrides.cend())
        return layerReading(*it, m, QStringLiteral("you"), true);
    if (layerMatches(p.taskCalRE, input.calendarTitle))
        return layerReading(AttendanceLayer::todo, m, QStringLiteral("task calendar"), true);
    if (layerMatches(p.datesCalRE, input.calendarTitle))
        return layerReading(AttendanceLayer::dates, m, QStringLiteral("dates calendar"), true);
    // Only all-day events qualify; a timed "Birthday dinner" goes on to the later rules.
    if (input.isAllDay && layerMatches(p.datesTitleRE, input.title))
        return layerReading(AttendanceLayer::dates, m, QStringLiteral("birthday or anniversary"), true);
    if (!nameSet.isEmpty()) {
        if (const auto g = layerGroups(p.possessiveCalRE, input.calendarTitle);
            g && !nameSet.contains(g->value(1).toLower()))
            return layerReading(AttendanceLayer::others, m, g->value(1) + QStringLiteral("'s calendar"),
                                true);
    }
    // Set when the event sits on another person's e-mail calendar but also on one not recognised
    // as someone else's. The rules below then ignore the answer and the organiser, while tags,
    // links and places still count.
    bool alsoMine = false;
    if (const QString person = otherPersonsEmailCalendar(input.calendarTitle, owner); !person.isEmpty()) {
        // Stays true when `alsoOn` is empty, so an event found only on the other person's calendar
        // is theirs.
        bool allOthers = true;
        for (const QString &title : input.alsoOn) {
            if (otherPersonsEmailCalendar(title, owner).isEmpty() &&
                !layerMatches(p.possessiveCalRE, title)) {
                allOthers = false;
                break;
            }
        }
        if (allOthers)
            return layerReading(AttendanceLayer::others, m, person + QStringLiteral("'s calendar"), true);
        alsoMine = true;
    }
    if (!alsoMine && input.answer == Answer::declined)
        return layerReading(AttendanceLayer::no, m, QStringLiteral("you declined"), true);
    const QString ownerLast = last(owner.name);
    if (const auto travellers = travelers(input.notes);
        travellers && !travellers->isEmpty() && !nameSet.isEmpty() &&
        layerNoTravellerIsOwner(*travellers, nameSet, ownerLast))
        return layerReading(AttendanceLayer::others, m, whoseTrip(*travellers), true);
    if (const auto g = layerGroups(p.tripLineRE, input.notes)) {
        const QString tripText = layerTrimSpacesTabs(g->value(1));
        bool namesUser = false;
        for (const QString &n : nameSet) {
            // The name is escaped because it may hold pattern characters, and the word boundaries
            // keep "ann" from matching inside "Annapolis". Case is ignored since the set is lower
            // case.
            const QRegularExpression word(
                QStringLiteral("\\b") + QRegularExpression::escape(n) + QStringLiteral("\\b"), layerOptsI);
            if (word.match(tripText).hasMatch()) {
                namesUser = true;
                break;
            }
        }
        if (!namesUser) {
            // Other trip texts, such as "Lisbon week", name nobody in this form and go on to the
            // next rules.
            if (const auto who = layerGroups(p.tripForRE, tripText);
                who && !nameSet.contains(who->value(1).toLower()))
                return layerReading(AttendanceLayer::others, m,
                                    QStringLiteral("trip: ") + graphemePrefix(tripText, 60), true);
        }
    }
    const auto tagGroups = layerGroups(p.tagRE, input.title);
    // Without a closing bracket the tag is empty, which neither tag pattern matches.
    const QString tag = tagGroups ? tagGroups->value(1) : QString();
    if (layerMatches(p.maybeTagRE, tag))
        return layerReading(AttendanceLayer::maybe, m, QStringLiteral("marked optional"), true);
    if (layerMatches(p.maybeTitleRE, input.title))
        return layerReading(AttendanceLayer::maybe, m, QStringLiteral("marked optional"), true);
    // Unanswered and tentative invitations are settled before the going tag, so "Talk
    // (REGISTERED)" with a pending answer still reads as maybe.
    if (!alsoMine && input.answer == Answer::pending)
        return layerReading(AttendanceLayer::maybe, m, QStringLiteral("invitation not answered"), true);
    if (!alsoMine && input.answer == Answer::tentative)
        return layerReading(AttendanceLayer::maybe, m, QStringLiteral("you said maybe"), true);
    if (layerMatches(p.goingTagRE, tag))
        return layerReading(layerGoingOrOnline(m), m, QStringLiteral("you're going"), true);
    // Organising counts only with at least one guest; an event without guests is left to the
    // weaker rules below.
    if (!alsoMine && (input.answer == Answer::accepted || (input.organizerIsMe && input.guests >= 1)))
        return layerReading(layerGoingOrOnline(m), m, QStringLiteral("you're going"), true);
    if (m == Mode::online)
        return layerReading(AttendanceLayer::online, m, QStringLiteral("has a meeting link"), true);
    if (input.isAllDay) {
        // With a place, an all-day event spanning at least 172800 seconds, two days, is a stay; a
        // span of 86400 stays a note.
        if (m == Mode::inPerson && dateT(input.end) - dateT(input.start) >= 2 * 86400.0)
            return layerReading(AttendanceLayer::going, m, QStringLiteral("a stay away"), false);
        return layerReading(AttendanceLayer::dates, m, QStringLiteral("all-day note"), false);
    }
    if (m == Mode::inPerson)
        return layerReading(AttendanceLayer::going, m, QStringLiteral("has a place"), false);
    return layerReading(AttendanceLayer::going, m, QStringLiteral("on your calendar"), false);
}

TripLeg tripLeg(const Input &input)
{
    return TripLeg{trip(input.notes), travelers(input.notes)};
}

// Gathers what the legs of each trip say about its travellers. One leg that names the owner marks
// the whole trip as the owner's, whatever the other legs list. An unnamed owner gives an empty
// result, so `withTrips` then changes nothing.
QHash<QString, Trip> trips(const QList<TripLeg> &legs, const Owner &owner)
{
    QHash<QString, Trip> out;
    const QSet<QString> nameSet = names(owner);
    if (nameSet.isEmpty()) return out;
    const QString ownerLast = last(owner.name);
    for (const TripLeg &leg : legs) {
        // Legs without a trip text or without names add nothing, so an empty key is never stored.
        if (leg.trip.isEmpty() || !leg.travelers || leg.travelers->isEmpty()) continue;
        Trip &entry = out[leg.trip];
        if (!layerNoTravellerIsOwner(*leg.travelers, nameSet, ownerLast))
            entry.owner = true;
        else
            entry.names += *leg.travelers;
    }
    return out;
}

// Lets a leg without its own travellers line take the names found on other legs of the same trip.
// Overrides, readings already assigned to others and legs with their own line stay as they are. A
// replaced reading keeps its mode.
Reading withTrips(const Reading &reading, const TripLeg &leg, const QHash<QString, Trip> &trips)
{
    if (reading.why == QStringLiteral("you") || reading.layer == AttendanceLayer::others || leg.travelers)
        return reading;
    const auto it = trips.constFind(leg.trip);
    if (it != trips.cend() && !it->owner && !it->names.isEmpty())
        return layerReading(AttendanceLayer::others, reading.mode, whoseTrip(it->names), true);
    return reading;
}

// All legs are collected before any reading is adjusted, because the leg that names the travellers
// may come after one that doesn't. Results keep the order of `inputs`, and `legs[i]` belongs to
// `inputs[i]`.
QList<Reading> readAll(const QList<Input> &inputs, const Owner &owner,
                       const QHash<QString, AttendanceLayer> &overrides)
{
    QList<TripLeg> legs;
    legs.reserve(inputs.size());
    for (const Input &input : inputs)
        legs.append(tripLeg(input));
    const QHash<QString, Trip> byTrip = trips(legs, owner);
    QList<Reading> out;
    out.reserve(inputs.size());
    for (qsizetype i = 0; i < inputs.size(); ++i)
        out.append(withTrips(read(inputs[i], owner, overrides), legs[i], byTrip));
    return out;
}

// The pointers refer to the shared pattern set, which is never destroyed, so they stay valid and
// the caller must not delete them.
QList<std::pair<QString, const QRegularExpression *>> patterns()
{
    const LayerPatterns &p = layerPatterns();
    return {{QStringLiteral("onlineRE"), &p.onlineRE},
            {QStringLiteral("onlineWordRE"), &p.onlineWordRE},
            {QStringLiteral("titleOnlineRE"), &p.titleOnlineRE},
            {QStringLiteral("tagRE"), &p.tagRE},
            {QStringLiteral("maybeTagRE"), &p.maybeTagRE},
            {QStringLiteral("goingTagRE"), &p.goingTagRE},
            {QStringLiteral("maybeTitleRE"), &p.maybeTitleRE},
            {QStringLiteral("taskCalRE"), &p.taskCalRE},
            {QStringLiteral("datesCalRE"), &p.datesCalRE},
            {QStringLiteral("datesTitleRE"), &p.datesTitleRE},
            {QStringLiteral("possessiveCalRE"), &p.possessiveCalRE},
            {QStringLiteral("tripLineRE"), &p.tripLineRE},
            {QStringLiteral("tripViaRE"), &p.tripViaRE},
            {QStringLiteral("travelersRE"), &p.travelersRE},
            {QStringLiteral("emailCalRE"), &p.emailCalRE},
            {QStringLiteral("tripForRE"), &p.tripForRE}};
}

} // namespace tessel::calendar::AttendanceLayers
