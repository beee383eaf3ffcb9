/*
 * Turns a loosely typed event place into one street address and says how sure that is.
 * Place-search results become candidates; `rulesPick` tries to settle on one by name, and
 * `modelPick` puts the same list to the AI client, whose answer counts only after `resolvePick`
 * has tied it back to a candidate. Confidence is computed apart from the pick, and `writesItself`
 * and `canWrite` decide whether a result may go into an event unasked. Searches and AI calls
 * answer through callbacks; the comparisons rest on `norm`, and the search manager and AI client
 * are made once and shared.
 */
#include "calendar/assistant/AddressSuggest.h"

#include "calendar/understanding/EventKinds.h"
#include "kits/ai/NimbrelAI.h"
#include "platform/Defaults.h"
#include "platform/GeoDistance.h"
#include "platform/ServiceEndpoints.h"
#include "platform/StreetAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace tessel::calendar::AddressSuggest {

namespace {
// Names the stored install id; under another name `installID` would find nothing and make a new
// id.
constexpr const char *addressSuggestInstallKey = "tiveris.address.install";

// Splits the normalised text, so words compare in the same form as whole names do in `rulesPick`.
QSet<QString> addressWords(const QString &text)
{
    QSet<QString> words;
    for (const QString &word : EventKinds::normPlace(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        words.insert(word);
    return words;
}

// With no known position nothing counts as far, so the confidence is then left as it is.
bool addressFar(const Candidate &pick, const std::optional<GeoLocation> &here)
{
    return here && GeoDistance::metres(here->lat, here->lon, pick.lat, pick.lon) > farMeters;
}

// Both attempts of `modelPick` are built here and differ only in `allowOnDevice`, so the limits on
// tokens, cost and time hold for each attempt, not for the two together.
NimbrelAIRequest addressPickRequest(const QString &payload, bool allowOnDevice)
{
    NimbrelAIRequest request;
    request.task = QStringLiteral("classify");
    request.system = system();
    request.user = payload;
    request.maxTokens = 120;
    request.maxCostUsd = 0.01;
    request.consumer = QStringLiteral("address-suggest");
    request.timeout = 8;
    request.allowOnDevice = allowOnDevice;
    return request;
}

// The model's answer as a choice, when it is taken.
std::optional<ModelChoice> addressAccepted(const NimbrelAIResult<Pick> &result, const QString &place,
                                           const QList<Candidate> &candidates)
{
    // The fallback answer of `modelPick` has confidence 0, so it is turned away here; 0.6 itself
    // passes.
    if (result.value.confidence < 0.6) return std::nullopt;
    QString source;
    if (result.path.kind() == NimbrelAIPath::Kind::gateway)
        source = QStringLiteral("ai");
    else if (result.path.kind() == NimbrelAIPath::Kind::onDevice)
        source = QStringLiteral("on-device");
    else
        return std::nullopt;
    // A sure answer is still refused when its pick names no candidate, or one that shares no
    // telling word with the place.
    const std::optional<qsizetype> index = resolvePick(result.value.pick, place, candidates);
    if (!index) return std::nullopt;
    return ModelChoice{candidates.at(*index), std::min(result.value.confidence, primaryConfidence), source};
}
} // namespace

// The store sets these two sources: "invite" for an address found in the event's own text,
// "map-unique" after the worldwide test. AI picks carry other sources, so `writesItself` refuses
// them whatever their confidence.
const QSet<QString> &primarySources()
{
    static const QSet<QString> sources{QStringLiteral("invite"), QStringLiteral("map-unique")};
    return sources;
}

// Words too common to link a place to a result. `sharesAWord` skips them, so "Downtown Hotel"
// alone can never confirm an AI pick.
const QSet<QString> &genericWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> made;
        for (const char *word :
             {"hotel",   "hotels",   "room",  "rooms",    "restaurant", "cafe",    "coffee",  "kitchen",
              "grill",   "house",    "club",  "center",   "centre",     "station", "airport", "office",
              "offices", "building", "suite", "market",   "store",      "shop",    "park",    "hall",
              "inn",     "lounge",   "tower", "plaza",    "street",     "road",    "avenue",  "east",
              "west",    "north",    "south", "downtown", "midtown",    "uptown",  "village", "city"})
            made.insert(QString::fromLatin1(word));
        return made;
    }();
    return words;
}

// The reply format here has to stay in step with the code: `Pick::fromJson` reads the two field
// names, `modelPayload` hands out the "k0" keys and `resolvePick` reads them back.
QString system()
{
    return QStringLiteral(
        "You match a calendar event's place to one map result. The place is how a person typed it; the "
        "candidates are nearby map results. Pick the candidate the event most likely means, using the event "
        "title as context. If none fits, or two fit equally, answer \"none\". confidence is 0 to 1: how sure "
        "you are this is the right place. Reply ONLY with JSON: {\"pick\": \"<the candidate's key, such as "
        "k0, or none>\", \"confidence\": <number>}.");
}

bool isVague(const QString &place)
{
    return EventKinds::isVagueAddress(place);
}

// The store also uses this form in the keys it saves for places and dismissals, so a change in the
// normalising would leave saved entries unmatched.
QString norm(const QString &text)
{
    return EventKinds::normPlace(text);
}

const QSet<QString> &personal()
{
    return EventKinds::personalPlaces();
}

// A confidence sent as text, such as "0.9" in quotes, makes the whole answer invalid. The range is
// not checked here; `addressAccepted` applies the lower and upper bounds.
std::optional<Pick> Pick::fromJson(const QJsonValue &value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue pick = o.value(QLatin1String("pick"));
    const QJsonValue confidence = o.value(QLatin1String("confidence"));
    if (!pick.isString() || !confidence.isDouble()) return std::nullopt;
    return Pick{pick.toString(), confidence.toDouble()};
}

// Joins only the parts that are present, so a gap leaves no stray comma or space: 12, Main St,
// Oakland, CA and 94607 give "12 Main St, Oakland, CA 94607", and without number and state "Main
// St, Oakland, 94607".
QString address(const PlaceItem &item)
{
    const auto joined = [](const QStringList &parts, const QString &glue) {
        QStringList present;
        for (const QString &part : parts)
            if (!part.isEmpty()) present.append(part);
        return present.join(glue);
    };
    const QString street = joined({item.number, item.street}, QStringLiteral(" "));
    const QString area = joined({item.area, item.postalCode}, QStringLiteral(" "));
    return joined({street, item.locality, area}, QStringLiteral(", "));
}

QList<Candidate> candidatesFrom(const QList<PlaceItem> &items)
{
    QList<Candidate> made;
    // The cut to five comes before the filter: if two of the first five have no street, three
    // candidates are left and the sixth item is not moved up.
    for (const PlaceItem &item : items.mid(0, candidateLimit)) {
        if (item.street.isEmpty()) continue;
        const QString text = address(item);
        if (text.isEmpty()) continue;
        made.append(Candidate{item.name, text, item.lat, item.lon});
    }
    return made;
}

QNetworkAccessManager &placesManager()
{
    static QNetworkAccessManager *manager = WebCall::makeManager();
    return *manager;
}

// The caller must tell a failed search (no value) from an empty list: `AddressSuggestStore::load`
// stores nothing after a failure but records an empty list as a place without an answer.
void candidates(const QString &place, const std::optional<GeoLocation> &near, const QObject *context,
                std::function<void(std::optional<QList<Candidate>>)> done)
{
    std::optional<Places::Region> region;
    if (near) region = Places::Region{near->lat, near->lon, regionMeters};
    Places::search(placesManager(), place, Places::Kinds::addressesAndPoints, region,
                   WebCall::Budget{0, searchBudgetMs}, context,
                   [done = std::move(done)](const std::optional<QList<PlaceItem>> &items) {
                       if (!items) {
                           done(std::nullopt);
                           return;
                       }
                       done(candidatesFrom(*items));
                   });
}

// Picks by name alone, and gives up rather than guess between equals. Keys of one or two
// characters are too short to mean anything.
std::optional<Candidate> rulesPick(const QString &place, const QList<Candidate> &candidates)
{
    const QString key = norm(place);
    if (key.size() <= 2) return std::nullopt;
    QList<Candidate> equal;
    for (const Candidate &c : candidates)
        if (norm(c.name) == key) equal.append(c);
    // Two or more results with the same name, such as branches of a chain, fall through to no
    // pick, because the looser test below needs `equal` to be empty.
    if (equal.size() == 1) return equal.first();
    if (equal.isEmpty() && candidates.size() == 1 && key.size() > 3) {
        const QString name = norm(candidates.first().name);
        // A lone result may match in part, in either direction: "Blue Bottle" accepts "Blue Bottle
        // Coffee", and the longer text typed accepts the shorter name.
        if (name.contains(key) || key.contains(name)) return candidates.first();
    }
    return std::nullopt;
}

// An exact name gives 0.96 as the only candidate and 0.9 among several; a partial match gives
// 0.85. Distance is tested last and replaces any of these, so an exact lone match 150 km away ends
// at 0.8.
double rulesConfidence(const QString &place, const Candidate &pick, qsizetype among,
                       const std::optional<GeoLocation> &here)
{
    double confidence = 0.85;
    if (norm(pick.name) == norm(place)) confidence = among == 1 ? 0.96 : 0.9;
    if (addressFar(pick, here)) confidence = 0.8;
    return confidence;
}

// A second item of the same name anywhere makes the answer false, even when the first is the pick
// itself. A single one 400 m from the pick passes, as map results for one place may differ
// slightly in position.
bool uniqueAmong(const QString &place, const Candidate &pick, const QList<PlaceItem> &items)
{
    const QString key = norm(place);
    QList<PlaceItem> kept;
    for (const PlaceItem &item : items)
        if (norm(item.name) == key) kept.append(item);
    if (kept.size() != 1) return false;
    return GeoDistance::metres(kept.first().lat, kept.first().lon, pick.lat, pick.lon) < uniqueMeters;
}

// Leaves out the region on purpose: a name that is unique near the user may still exist elsewhere.
void uniqueWorldwide(const QString &place, const Candidate &pick, const QObject *context,
                     std::function<void(std::optional<bool>)> done)
{
    Places::search(placesManager(), place, Places::Kinds::pointsOnly, std::nullopt,
                   WebCall::Budget{0, searchBudgetMs}, context,
                   [place, pick, done = std::move(done)](const std::optional<QList<PlaceItem>> &items) {
                       if (!items) {
                           done(std::nullopt);
                           return;
                       }
                       done(uniqueAmong(place, pick, *items));
                   });
}

QString modelPayload(const QString &title, const QString &place, const QList<Candidate> &candidates)
{
    QJsonArray list;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        list.append(QJsonObject{{QStringLiteral("address"), candidates.at(i).address},
                                {QStringLiteral("key"), QStringLiteral("k%1").arg(i)},
                                {QStringLiteral("name"), candidates.at(i).name}});
    }
    // A QJsonObject keeps its keys sorted; the writer leaves "/" bare, the payload escapes it.
    const QJsonObject object{{QStringLiteral("candidates"), list},
                             {QStringLiteral("event_title"), title},
                             {QStringLiteral("place"), place}};
    // Replacing on the finished text is sound because "/" can occur in JSON only inside strings,
    // where "\/" means the same character.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))
        .replace(QLatin1Char('/'), QLatin1String("\\/"));
}

// Accepts a key or, failing that, a candidate's name. With three candidates " K1 " gives index 1,
// while "k7" is refused outright and not tried as a name.
std::optional<qsizetype> resolvePick(const QString &pick, const QString &place,
                                     const QList<Candidate> &candidates)
{
    const QString trimmed = pick.trimmed();
    std::optional<qsizetype> index;
    bool byKey = false;
    if (trimmed.size() > 1 && trimmed.toLower().startsWith(QLatin1Char('k'))) {
        bool ok = false;
        const qlonglong n = trimmed.mid(1).toLongLong(&ok);
        // Text such as "Kitchen Nine" also starts with k but has no number after it, so it goes on
        // to the name test.
        if (ok) {
            byKey = true;
            if (n < 0 || n >= candidates.size()) return std::nullopt;
            index = qsizetype(n);
        }
    }
    if (!byKey) {
        const QString key = norm(trimmed);
        if (key.isEmpty()) return std::nullopt;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (norm(candidates.at(i).name) != key) continue;
            // A name that two candidates share does not tell which one was meant.
            if (index) return std::nullopt;
            index = i;
        }
        if (!index) return std::nullopt;
    }
    // Applies to keys and names alike, so a well-formed key alone is not enough to accept a
    // candidate.
    if (!sharesAWord(place, candidates.at(*index))) return std::nullopt;
    return index;
}

bool sharesAWord(const QString &place, const Candidate &candidate)
{
    const QSet<QString> inAddress = addressWords(candidate.address);
    const QSet<QString> inName = addressWords(candidate.name);
    for (const QString &word : addressWords(place)) {
        // Words from the address are skipped because a shared town proves little: for "Blue Bottle
        // Oakland", the result "Oakland Grill" at "12 Main St, Oakland" is refused, as neither
        // "blue" nor "bottle" is in its name.
        if (word.size() <= 3 || genericWords().contains(word) || inAddress.contains(word)) continue;
        if (inName.contains(word)) return true;
    }
    return false;
}

// Both ceilings, 0.98 for an equal name and 0.94 otherwise, lie below `primaryConfidence`. A model
// answer of 0.99 for a differently named place becomes 0.94, and 0.8 if it is also far away.
double modelConfidence(double confidence, const QString &place, const Candidate &pick,
                       const std::optional<GeoLocation> &here)
{
    const double ceiling = norm(pick.name) == norm(place) ? suggestionCeiling : 0.94;
    double made = std::min(confidence, ceiling);
    if (addressFar(pick, here) && made > 0.8) made = 0.8;
    return made;
}

// The client is held as a plain pointer until the first answer comes, so `ai` must outlive that
// call.
void modelPick(const QString &title, const QString &place, const QList<Candidate> &candidates,
               const NimbrelAI &ai, const QObject *context,
               std::function<void(std::optional<ModelChoice>)> done)
{
    if (candidates.isEmpty()) {
        done(std::nullopt);
        return;
    }
    const QString payload = modelPayload(title, place, candidates);
    const auto fallback = [] { return Pick{QStringLiteral("none"), 0}; };
    const NimbrelAI *client = &ai;
    QPointer<const QObject> guard(context);
    // `watched` records whether there was a context at all. Without it, a null guard could mean
    // either that none was given or that it has been destroyed, and only the second must stop the
    // retry.
    ai.call<Pick>(addressPickRequest(payload, true), fallback, context,
                  [client, guard, watched = context != nullptr, payload, place, candidates, fallback,
                   done = std::move(done)](NimbrelAIResult<Pick> first) {
                      if (std::optional<ModelChoice> taken = addressAccepted(first, place, candidates)) {
                          done(taken);
                          return;
                      }
                      if (client->config().productKey.isEmpty() || (watched && !guard)) {
                          done(std::nullopt);
                          return;
                      }
                      client->call<Pick>(addressPickRequest(payload, false), fallback, guard.data(),
                                         [place, candidates, done](NimbrelAIResult<Pick> second) {
                                             done(addressAccepted(second, place, candidates));
                                         });
                  });
}

// Addresses are compared in normalised form, so one address written twice still counts as one; the
// later spelling is returned.
std::optional<QString> addressFromInvite(const QString &text)
{
    if (text.isEmpty()) return std::nullopt;
    static const QRegularExpression lineBreak(
        QStringLiteral("\\r\\n|[\\n\\x{0B}\\x{0C}\\r\\x{85}\\x{2028}\\x{2029}]"));
    QHash<QString, QString> byKey;
    for (const StreetAddress::Match &match : StreetAddress::find(text)) {
        if (!match.hasStreet) continue;
        QStringList lines;
        // An address spread over lines becomes one line: "12 Main St" above "Oakland, CA" gives
        // "12 Main St, Oakland, CA". Blank lines are dropped so they add no empty part.
        for (QString line : match.text.split(lineBreak, Qt::SkipEmptyParts)) {
            qsizetype from = 0;
            qsizetype to = line.size();
            while (from < to && (line.at(from) == QLatin1Char(' ') || line.at(from) == QLatin1Char('\t')))
                ++from;
            while (to > from && (line.at(to - 1) == QLatin1Char(' ') || line.at(to - 1) == QLatin1Char('\t')))
                --to;
            line = line.mid(from, to - from);
            if (!line.isEmpty()) lines.append(line);
        }
        const QString joined = lines.join(QStringLiteral(", "));
        byKey.insert(norm(joined), joined);
    }
    if (byKey.size() != 1) return std::nullopt;
    return byKey.cbegin().value();
}

// The confidence test matters for "invite" and "map-unique" alike: the source alone does not let a
// result through.
bool writesItself(const Suggestion &suggestion)
{
    return !suggestion.address.isEmpty() && primarySources().contains(suggestion.source) &&
           suggestion.confidence >= primaryConfidence;
}

// No organizer and no attendees passes, as for a private event. One other attendee blocks the
// write even when the user is the organizer.
bool canWrite(const std::optional<EventRecord> &event)
{
    if (!event || event->calendar.id.isEmpty() || event->calendar.readOnly) return false;
    if (event->organizer && !event->organizer->isCurrentUser) return false;
    for (const Participant &p : event->attendees) {
        if (!p.isCurrentUser) return false;
    }
    return true;
}

QString productKey()
{
#ifdef TESSEL_AI_PRODUCT_KEY
    return QStringLiteral(TESSEL_AI_PRODUCT_KEY);
#else
    return {};
#endif
}

QString installID()
{
    Defaults &defaults = Defaults::standard();
    if (const std::optional<QString> stored = defaults.stringValue(QLatin1String(addressSuggestInstallKey)))
        return *stored;
    const QString made = QStringLiteral("ti-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    defaults.setValue(QLatin1String(addressSuggestInstallKey), made);
    return made;
}

// The client is never deleted, so the pointer `modelPick` keeps to it stays valid. Key and install
// id are read only when it is built; later changes to the stored id do not reach it.
const NimbrelAI &client()
{
    static const NimbrelAI *shared = [] {
        NimbrelAIConfig config;
        config.gatewayURL = QUrl(ServiceEndpoints::ai());
        config.productKey = productKey();
        config.endUser = installID();
        config.defaultTimeout = NimbrelAIConfig::defaultTimeoutSeconds;
        std::shared_ptr<NimbrelAITransport> transport;
        if (config.productKey.isEmpty())
            transport = std::make_shared<GatewayOff>();
        else
            transport = std::make_shared<URLSessionTransport>();
        return new NimbrelAI(config, transport);
    }();
    return *shared;
}

// The timer keeps `done` from running inside `send`, so the caller has its cancel function first.
// Both lambdas share the flag: cancelling before the timer fires drops the answer, and afterwards
// does nothing.
NimbrelAICancel GatewayOff::send(const NimbrelAIHttpRequest &,
                                 std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done)
{
    auto cancelled = std::make_shared<bool>(false);
    QTimer::singleShot(0, [cancelled, done = std::move(done)] {
        if (!*cancelled) done(NimbrelAIError::other(QString::fromLatin1(offName)));
    });
    return [cancelled] { *cancelled = true; };
}

} // namespace tessel::calendar::AddressSuggest
