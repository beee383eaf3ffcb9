/*
 * Sorts an occurrence by an ordered chain of text, guest, place and length tests, and prepares and
 * judges the question a language model gets when that chain ends unsure. `classify` takes the
 * first test that matches, so the order of its tests is part of the rules. The word lists are
 * matched in different ways (anywhere, at the start, at the end, or as a whole key), and each
 * list's spelling has to suit its own way. `modelKind` builds the request from `system` and
 * `modelPayload`, and passes the reply through `accept` before the caller sees a kind.
 */
#include "calendar/understanding/EventKinds.h"

#include "kits/ai/NimbrelAI.h"
#include "platform/CaseFold.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

namespace tessel::calendar {

namespace {
// Holds the replacement rule for `isVirtualPlace`. An empty function tests false there, which is
// what brings the word list back.
std::function<bool(const QString &)> &eventKindsVirtualPlaceRule()
{
    static std::function<bool(const QString &)> rule;
    return rule;
}

// Counts characters as a reader sees them, so an "e" with a separate combining accent is one, and
// so is an emoji made of several code points. Empty text gives 0.
int eventKindsGraphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Reports the first match in the order of `entries`, not the earliest in the text. The comparison
// is case-sensitive, so callers lower-case the text first; `found` is left untouched when nothing
// matches.
bool eventKindsHoldsAny(const QString &text, const QStringList &entries, QString *found = nullptr)
{
    for (const QString &entry : entries) {
        if (text.contains(entry)) {
            if (found) *found = entry;
            return true;
        }
    }
    return false;
}

// The three quoted kinds must stay equal to the texts of `rawValue`, because `accept` reads the
// reply through `eventKindFromRaw` and drops any other word.
const QString eventKindsSystemText = QStringLiteral(
    "Classify one calendar item that has no other guests and no call link. \"reminder\": a nudge to do "
    "something (order, pay, take, renew, call someone later), nothing to attend. \"block\": time held for "
    "oneself (focus, travel, prep, a workout). \"meeting\": something to attend or a person to see (an "
    "appointment, a dinner, a class). If unsure, answer \"meeting\". Reply ONLY with JSON: {\"kind\": "
    "\"reminder\" | \"block\" | \"meeting\", \"confidence\": <0 to 1>}.");
} // namespace

// These texts are both what the kind store saves and what the model must reply, so changing one
// makes saved answers unreadable. The switch has no default, which lets a compiler warn when a new
// kind is not handled.
QString rawValue(EventKind kind)
{
    switch (kind) {
    case EventKind::reminder:
        return QStringLiteral("reminder");
    case EventKind::block:
        return QStringLiteral("block");
    case EventKind::meeting:
        break;
    }
    return QStringLiteral("meeting");
}

std::optional<EventKind> eventKindFromRaw(const QString &raw)
{
    // Goes through `allEventKinds`, so a new kind has to be added there too before its text can be
    // read back.
    for (const EventKind kind : allEventKinds())
        if (raw == rawValue(kind)) return kind;
    return std::nullopt;
}

QList<EventKind> allEventKinds()
{
    return {EventKind::reminder, EventKind::block, EventKind::meeting};
}

std::optional<EventKinds::ModelReply> EventKinds::ModelReply::fromJson(const QJsonValue &value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue kind = object.value(QLatin1String("kind"));
    const QJsonValue confidence = object.value(QLatin1String("confidence"));
    // A missing key reads as undefined and fails here, as does a confidence sent as text such as
    // "0.9". Extra keys are ignored, and neither the word nor the range of the number is judged
    // until `accept`.
    if (!kind.isString() || !confidence.isDouble()) return std::nullopt;
    return ModelReply{kind.toString(), confidence.toDouble()};
}

// Matched anywhere in the lower-cased place. Both "dial-in" and "dial in" are listed because that
// test leaves punctuation as it is.
const QStringList &EventKinds::virtualPlaceWords()
{
    static const QStringList words{
        QStringLiteral("online"),        QStringLiteral("virtual"),         QStringLiteral("webinar"),
        QStringLiteral("webcast"),       QStringLiteral("livestream"),      QStringLiteral("live stream"),
        QStringLiteral("zoom"),          QStringLiteral("google meet"),     QStringLiteral("microsoft teams"),
        QStringLiteral("teams meeting"), QStringLiteral("conference call"), QStringLiteral("dial-in"),
        QStringLiteral("dial in")};
    return words;
}

// Each entry ends in a slash, so a link such as "zoom.us/j/1" matches while a bare mention of
// "zoom.us" does not. A subdomain in front matches as well, since the entry may stand anywhere in
// the text.
const QStringList &EventKinds::callMarkers()
{
    // The public meeting-link hosts of Zoom (meetings, main site), Google Meet, Microsoft Teams
    // (business, personal), Webex, Whereby, FaceTime links, GoTo Meeting (short links, main) and
    // BlueJeans.
    static const QStringList markers{
        QStringLiteral("zoom.us/"),         QStringLiteral("zoom.com/"),
        QStringLiteral("meet.google.com/"), QStringLiteral("teams.microsoft.com/"),
        QStringLiteral("teams.live.com/"),  QStringLiteral("webex.com/"),
        QStringLiteral("whereby.com/"),     QStringLiteral("facetime.apple.com/"),
        QStringLiteral("gotomeet.me/"),     QStringLiteral("gotomeeting.com/"),
        QStringLiteral("bluejeans.com/")};
    return markers;
}

// Matched at the start of the title. The trailing blank keeps "take " from matching "Takeout
// night", while "renew" has none and so also takes "Renewal of lease".
const QStringList &EventKinds::reminderVerbs()
{
    static const QStringList verbs{
        QStringLiteral("reorder"),  QStringLiteral("refill"),    QStringLiteral("take "),
        QStringLiteral("pay "),     QStringLiteral("renew"),     QStringLiteral("remind"),
        QStringLiteral("reminder"), QStringLiteral("order "),    QStringLiteral("call back"),
        QStringLiteral("cancel "),  QStringLiteral("submit "),   QStringLiteral("buy "),
        QStringLiteral("pick up"),  QStringLiteral("follow up"), QStringLiteral("send ")};
    return verbs;
}

// Longer phrases come before the shorter ones they contain, because the first match is quoted in
// the verdict: "(overdue)" is reported with its brackets rather than as "overdue".
const QStringList &EventKinds::reminderTells()
{
    static const QStringList tells{QStringLiteral("(overdue)"),
                                   QStringLiteral("overdue"),
                                   QStringLiteral("this reminder updates itself"),
                                   QStringLiteral("this reminder"),
                                   QStringLiteral("(reminder)"),
                                   QStringLiteral("refill allowed"),
                                   QStringLiteral("due today"),
                                   QStringLiteral("reminder:"),
                                   QStringLiteral("to-do"),
                                   QStringLiteral("todo:")};
    return tells;
}

const QStringList &EventKinds::reminderCalendars()
{
    // Three names task applications give their calendars, then the generic ones.
    static const QStringList calendars{QStringLiteral("tasks"),   QStringLiteral("task list"),
                                       QStringLiteral("errands"), QStringLiteral("reminders"),
                                       QStringLiteral("to do"),   QStringLiteral("todo")};
    return calendars;
}

// Matched at the end of the title: "Mum's birthday" is an occasion to remember, but "Birthday
// dinner" goes on to the later tests.
const QStringList &EventKinds::reminderEndings()
{
    static const QStringList endings{QStringLiteral("birthday"), QStringLiteral("anniversary")};
    return endings;
}

// Compared with the whole title after `normPlace`, so "Home" matches and "Home inspection" does
// not. Entries must be in that key's form: lower case, no punctuation, no accents, no leading "the
// ".
const QStringList &EventKinds::workingLocationTitles()
{
    static const QStringList titles{QStringLiteral("home"),
                                    QStringLiteral("office"),
                                    QStringLiteral("work"),
                                    QStringLiteral("remote"),
                                    QStringLiteral("wfh"),
                                    QStringLiteral("working from home"),
                                    QStringLiteral("working remotely"),
                                    QStringLiteral("in office"),
                                    QStringLiteral("in the office")};
    return titles;
}

// Matched at the start of the title. "prep" is listed with a colon and with a blank so that
// "Prepare slides" is not taken for solo time.
const QStringList &EventKinds::blockWords()
{
    static const QStringList words{QStringLiteral("prep:"),       QStringLiteral("prep "),
                                   QStringLiteral("focus"),       QStringLiteral("travel"),
                                   QStringLiteral("flight"),      QStringLiteral("hold"),
                                   QStringLiteral("block"),       QStringLiteral("busy"),
                                   QStringLiteral("ooo"),         QStringLiteral("out of office"),
                                   QStringLiteral("gym"),         QStringLiteral("workout"),
                                   QStringLiteral("commute"),     QStringLiteral("deep work"),
                                   QStringLiteral("do not book"), QStringLiteral("dnd")};
    return words;
}

// Looked up by the whole `normPlace` key, so "Zoom" is found here but "Zoom Room 4" is not.
const QSet<QString> &EventKinds::personalPlaces()
{
    static const QSet<QString> places{
        QStringLiteral("home"),       QStringLiteral("house"),      QStringLiteral("my house"),
        QStringLiteral("my place"),   QStringLiteral("our place"),  QStringLiteral("office"),
        QStringLiteral("the office"), QStringLiteral("my office"),  QStringLiteral("work"),
        QStringLiteral("tbd"),        QStringLiteral("tba"),        QStringLiteral("tbc"),
        QStringLiteral("here"),       QStringLiteral("there"),      QStringLiteral("phone"),
        QStringLiteral("call"),       QStringLiteral("phone call"), QStringLiteral("virtual"),
        QStringLiteral("online"),     QStringLiteral("remote"),     QStringLiteral("zoom"),
        QStringLiteral("teams"),      QStringLiteral("facetime"),   QStringLiteral("google meet"),
        QStringLiteral("meet"),       QStringLiteral("webex"),      QStringLiteral("conference call"),
        QStringLiteral("in person")};
    return places;
}

bool EventKinds::isVirtualPlace(const QString &place)
{
    if (const auto &rule = eventKindsVirtualPlaceRule()) return rule(place);
    return eventKindsHoldsAny(place.toLower(), virtualPlaceWords());
}

void EventKinds::setVirtualPlaceForTesting(std::function<bool(const QString &)> rule)
{
    eventKindsVirtualPlaceRule() = std::move(rule);
}

QString EventKinds::normPlace(const QString &text)
{
    // Accents go with the nonspacing marks of the decomposed form; case goes by full case folding.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    // Walks whole code points rather than UTF-16 units, so a character outside the basic plane is
    // not split into two halves that have no category of their own.
    for (const char32_t c : decomposed.toUcs4()) {
        // "Café" has been decomposed to "Cafe" plus a combining accent, and the accent is dropped
        // here.
        if (QChar::category(c) == QChar::Mark_NonSpacing) continue;
        folded.append(QString::fromUcs4(&c, 1));
    }
    folded = CaseFold::folded(folded, QLocale(QLocale::English, QLocale::UnitedStates));
    QString spaced;
    spaced.reserve(folded.size());
    for (const char32_t c : folded.toUcs4()) {
        // Marks that are not nonspacing survive the loop above and belong to their letters;
        // turning them into blanks would cut words of some scripts in two.
        const bool keep = QChar::isLetterOrNumber(c) || QChar::isMark(c);
        if (keep)
            spaced.append(QString::fromUcs4(&c, 1));
        else
            spaced.append(QLatin1Char(' '));
    }
    // Splitting and joining again trims the ends and leaves one blank between words, so "Café-Bar"
    // ends as "cafe bar".
    QString key = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    // Runs last, once a single blank is certain to follow the first word. "Theatre" keeps its
    // start, and a place that is just "The" stays "the".
    if (key.startsWith(QLatin1String("the "))) key.remove(0, 4);
    return key;
}

bool EventKinds::isVagueAddress(const QString &place)
{
    // A number of up to six digits, perhaps with one letter, then a word or an ordinal: "12 Oak
    // Street", "12B Oak Street" and "350 5th Ave" match. "Room 4" does not, since nothing follows
    // its number.
    static const QRegularExpression streetNumber(
        QStringLiteral(R"(\b\d{1,6}[A-Za-z]?\s+(\d{1,3}(st|nd|rd|th)\b|[A-Za-z]))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression postalCode(QStringLiteral(R"(\b\d{5}(-\d{4})?\b)"));
    const QString trimmed = place.trimmed();
    const int length = eventKindsGraphemes(trimmed);
    // Counted in graphemes, so accents and emoji do not push a short name past the limit; 3 and 80
    // themselves are allowed.
    if (length < 3 || length > 80) return false;
    const QString lower = trimmed.toLower();
    if (lower.contains(QLatin1String("://")) || lower.startsWith(QLatin1String("www.")) ||
        lower.contains(QLatin1String(".com/")))
        return false;
    if (eventKindsHoldsAny(lower, callMarkers())) return false;
    const QString key = normPlace(trimmed);
    if (personalPlaces().contains(key)) return false;
    if (streetNumber.match(trimmed).hasMatch()) return false;
    if (postalCode.match(trimmed).hasMatch()) return false;
    // Looks at the trimmed text, so only a line break inside the place counts, as in an address
    // written over several lines.
    if (trimmed.contains(QLatin1Char('\n'))) return false;
    // The key can be shorter than the text measured above: "The Ox" has six characters but its key
    // "ox" has two, which is too little to look up.
    return key.size() > 2;
}

EventKinds::Verdict EventKinds::classify(const QString &rawTitle, const QString &haystack, qint64 others,
                                         const std::optional<QString> &rawPlace, double minutes,
                                         const QString &calendar)
{
    const QString title = rawTitle.toLower().trimmed();
    const QString text = haystack.toLower();
    const QString calendarTitle = calendar.toLower();
    const QString place = rawPlace ? rawPlace->trimmed() : QString();
    const auto quoted = [](const QString &word) { return QLatin1Char('"') + word + QLatin1Char('"'); };

    // Guests and call links are tested before any wording, so a title like "Pay review" with one
    // other person is a sure meeting and not a reminder.
    if (others >= 1) return {EventKind::meeting, true, QStringLiteral("other people are on it")};
    if (eventKindsHoldsAny(text, callMarkers()))
        return {EventKind::meeting, true, QStringLiteral("it has a call link")};
    QString found;
    // `haystack` is searched here rather than the title, so a phrase can match anywhere in that
    // text.
    if (eventKindsHoldsAny(text, reminderTells(), &found))
        return {EventKind::reminder, true, QStringLiteral("it says ") + quoted(found)};
    if (eventKindsHoldsAny(calendarTitle, reminderCalendars()))
        return {EventKind::reminder, true, QStringLiteral("it comes from a reminders calendar")};
    for (const QString &ending : reminderEndings()) {
        if (title.endsWith(ending))
            return {EventKind::reminder, true,
                    QStringLiteral("an occasion to remember (") + ending + QLatin1Char(')')};
    }
    if (workingLocationTitles().contains(normPlace(title)))
        return {EventKind::block, true, QStringLiteral("where you are working that day")};
    // A verb at the start makes a reminder only when no place is given. "Pick up keys" at "12 Oak
    // Street" skips this loop and ends as a guessed meeting.
    if (place.isEmpty()) {
        for (const QString &verb : reminderVerbs()) {
            if (title.startsWith(verb))
                return {EventKind::reminder, minutes <= reminderMaxMinutes,
                        QStringLiteral("it starts with ") + quoted(verb.trimmed())};
        }
    }
    for (const QString &word : blockWords()) {
        if (title.startsWith(word))
            return {EventKind::block, true,
                    QStringLiteral("solo time (") + word.trimmed() + QLatin1Char(')')};
    }
    // From here on each verdict is a guess that a model's answer may replace. "12 Oak Street"
    // passes because it is not vague, and "Blue Door Cafe, Springfield" because of its comma;
    // "Blue Door Cafe" alone falls through to the length test.
    if (!place.isEmpty() && (!isVagueAddress(place) || place.contains(QLatin1Char(','))))
        return {EventKind::meeting, false, QStringLiteral("it has a place to be")};
    if (minutes <= 15) return {EventKind::reminder, false, QStringLiteral("short, solo, no place or link")};
    return {EventKind::meeting, false, QStringLiteral("solo, no other signal")};
}

// Works from milliseconds so that fractions survive: 25 minutes 30 seconds gives 25.5. The result
// is negative when the end comes before the start.
double EventKinds::minutes(const Occurrence &occurrence)
{
    return double(occurrence.start.msecsTo(occurrence.end)) / 1000.0 / 60.0;
}

EventKinds::Verdict EventKinds::classify(const Occurrence &occurrence)
{
    // One guest is taken off before the count is passed as `others`: 3 guests give 2, 1 gives 0,
    // and an event with no guests is held at 0 instead of -1.
    return classify(occurrence.title, occurrence.haystack, std::max<qint64>(occurrence.guests - 1, 0),
                    occurrence.location, minutes(occurrence), occurrence.calendarTitle);
}

std::optional<EventKind> EventKinds::accept(const ModelReply &reply, double minutes)
{
    // Written as a negated comparison so that a NaN confidence is refused too; exactly 0.7 passes.
    if (!(reply.confidence >= modelConfidenceFloor)) return std::nullopt;
    const std::optional<EventKind> kind = eventKindFromRaw(reply.kind);
    if (!kind) return std::nullopt;
    // Both ends are open: a reminder of 30 minutes or of 1440 is accepted, one of 45 is refused. A
    // refusal gives none, so the kind store keeps the rules' guess.
    if (*kind == EventKind::reminder && minutes > reminderMaxMinutes && minutes < allDayMinutes)
        return std::nullopt;
    return kind;
}

QString EventKinds::system()
{
    return eventKindsSystemText;
}

QString EventKinds::modelPayload(const QString &title, double minutes, bool hasPlace)
{
    const double rounded = std::round(minutes); // halves away from zero
    // Converting a non-finite or too large double to `qint64` is undefined, so such lengths stop
    // here with an empty object. The bound lies just under 2^53, up to which a double holds whole
    // numbers exactly.
    if (!std::isfinite(rounded) || std::abs(rounded) > 9e15) return QStringLiteral("{}");
    QJsonObject object; // a QJsonObject keeps its keys sorted
    object.insert(QLatin1String("has_place"), hasPlace);
    object.insert(QLatin1String("minutes"), qint64(rounded));
    object.insert(QLatin1String("title"), title);
    // The JSON writer leaves "/" bare; the payload escapes it, so a title reads the same to every model.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))
        .replace(QLatin1Char('/'), QLatin1String("\\/"));
}

void EventKinds::modelKind(const QString &title, double minutes, bool hasPlace, const NimbrelAI &ai,
                           const QObject *context, std::function<void(std::optional<EventKind>)> done)
{
    NimbrelAIRequest request;
    request.task = QStringLiteral("classify");
    request.system = system();
    request.user = modelPayload(title, minutes, hasPlace);
    request.maxTokens = 60;
    request.maxCostUsd = 0.01;
    request.consumer = QStringLiteral("event-kind");
    request.timeout = 6;
    request.allowOnDevice = true;
    ai.call<ModelReply>(
        request,
        [] {
            return ModelReply{QString(), 0};
        },
        context,
        [minutes, done = std::move(done)](NimbrelAIResult<ModelReply> result) {
            done(accept(result.value, minutes));
        });
}

} // namespace tessel::calendar
