/*
 * Turns a list of occurrences into the pairs offered for folding. A scan cuts out the window, runs
 * the sweep over it and hands both to settle(), which rebuilds the pairs and may send one batch of
 * unsure ones to the web service. A background scan does the cutting and sweeping on a serial
 * queue and returns to the main thread through a queued call, where a generation number drops
 * outdated results. Findings are indexes into the kept occurrences, so the two must be replaced
 * together. A recorded decision removes a pair whatever the rules or the service say.
 */
#include "calendar/understanding/Duplicates.h"

#include "calendar/model/FixtureSwitch.h"
#include "calendar/understanding/FoldedCopies.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"
#include "platform/Guarded.h"
#include "platform/SerialQueue.h"
#include "platform/WebCall.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <utility>
#include <vector>

namespace tessel::calendar {

namespace {
// Where the background scans run, one at a time, for the life of the process; stopped before the
// process's teardown, so no scan still runs while the statics it reads go.
constexpr std::chrono::milliseconds duplicatesQuitWait{2000};

// The queue is registered to stop with the application inside the static's initialiser, so no
// caller can post work to it before that is done. It is never deleted.
SerialQueue &duplicatesQueue()
{
    static SerialQueue *queue = [] {
        auto *made = new SerialQueue(QStringLiteral("tessel.calendar.duplicates"));
        made->stopWithTheApplication(duplicatesQuitWait, QStringLiteral("a duplicate scan"));
        return made;
    }();
    return *queue;
}
} // namespace

namespace DuplicatesRules {

// Compared with pieces that words() has already lower-cased, so entries must be lower case.
const QSet<QString> &stopWords()
{
    static const QSet<QString> words{
        QStringLiteral("the"),        QStringLiteral("and"),      QStringLiteral("with"),
        QStringLiteral("for"),        QStringLiteral("of"),       QStringLiteral("at"),
        QStringLiteral("in"),         QStringLiteral("on"),       QStringLiteral("to"),
        QStringLiteral("a"),          QStringLiteral("an"),       QStringLiteral("my"),
        QStringLiteral("test"),       QStringLiteral("optional"), QStringLiteral("not"),
        QStringLiteral("registered"), QStringLiteral("event"),    QStringLiteral("meeting"),
        QStringLiteral("call")};
    return words;
}

// The code point at `at`, joining a surrogate pair; `at` moves past it.
char32_t codePointAt(QStringView text, qsizetype &at)
{
    // The caller makes sure that `at` is inside the text. A surrogate without its partner comes
    // back as it is and is neither letter, mark nor digit.
    const QChar high = text.at(at++);
    if (high.isHighSurrogate() && at < text.size() && text.at(at).isLowSurrogate())
        return QChar::surrogateToUcs4(high, text.at(at++));
    return high.unicode();
}

// Marks count, so a combining accent does not split a word. Only decimal digits do: "²" separates
// words here, although squash() keeps it as a number.
bool alphanumeric(char32_t c)
{
    return QChar::isLetter(c) || QChar::isMark(c) || QChar::isDigit(c);
}

// A piece made only of ASCII digits whose value fits a signed 64-bit integer.
bool wholeNumber(const QString &piece)
{
    for (const QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    // The conversion serves as the range check: "2024" is a whole number, but 9223372036854775808
    // overflows and so remains a word. An empty piece fails here too.
    bool ok = false;
    (void)piece.toLongLong(&ok);
    return ok;
}

QHash<QString, QString> readTexts(const QString &key)
{
    QHash<QString, QString> out;
    const std::optional<QVariantMap> stored = Defaults::standard().dictionaryValue(key);
    if (!stored) return out;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        // One value of another type rejects the whole dictionary, including the entries already
        // copied.
        if (it.value().typeId() != QMetaType::QString) return {};
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

// Replaces the whole stored dictionary, so callers pass the complete map and not just what
// changed.
void writeTexts(const QString &key, const QHash<QString, QString> &texts)
{
    QVariantMap map;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        map.insert(it.key(), it.value());
    Defaults::standard().setValue(key, map);
}

// What the service gets to see of an occurrence: three texts, without its ids or times. A missing
// location is sent as an empty text, so the field is present either way.
QJsonObject wireOccurrence(const Occurrence &o)
{
    return QJsonObject{{QStringLiteral("title"), o.title},
                       {QStringLiteral("location"), o.location.value_or(QString())},
                       {QStringLiteral("calendar"), o.calendarTitle}};
}

// The "verdicts" texts of a 200 answer; none for anything else.
std::optional<QStringList> verdictsOf(const WebAnswer &answer)
{
    if (!answer.http || answer.status != 200) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue verdicts = document.object().value(QStringLiteral("verdicts"));
    if (!verdicts.isArray()) return std::nullopt;
    QStringList out;
    for (const QJsonValue &v : verdicts.toArray()) {
        // Verdicts are matched to pairs by position. Skipping a bad entry would shift the later
        // ones onto the wrong pairs, so one bad entry voids the answer.
        if (!v.isString()) return std::nullopt;
        out << v.toString();
    }
    return out;
}

// Callers copy the hooks out before using them, so a later setSeams() does not change a call
// already under way.
Guarded<Duplicates::Seams> &seams()
{
    static Guarded<Duplicates::Seams> installed;
    return installed;
}

} // namespace DuplicatesRules

QString Duplicates::squash(const QString &text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype from = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype to = finder.position();
        const QStringView cluster = QStringView(lower).mid(from, to - from);
        from = to;
        qsizetype at = 0;
        const char32_t base = DuplicatesRules::codePointAt(cluster, at);
        // The first code point decides for the whole cluster, which is then added complete with
        // its accents. "Q3 Plan!" becomes "q3plan".
        if (QChar::isLetter(base) || QChar::isNumber(base)) out += cluster;
    }
    return out;
}

int Duplicates::characters(const QString &text)
{
    int n = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

QSet<QString> Duplicates::words(const QString &text)
{
    const QString lower = text.toLower();
    QSet<QString> out;
    QString piece;
    const auto keep = [&] {
        // Two separators in a row arrive here with an empty piece, which is passed over. "Call
        // with Ana 2024" leaves only "ana": two stop words and a whole number drop out.
        if (!piece.isEmpty() && characters(piece) >= 2 && !DuplicatesRules::stopWords().contains(piece) &&
            !DuplicatesRules::wholeNumber(piece))
            out.insert(piece);
        piece.clear();
    };
    qsizetype at = 0;
    while (at < lower.size()) {
        const qsizetype from = at;
        const char32_t c = DuplicatesRules::codePointAt(lower, at);
        if (DuplicatesRules::alphanumeric(c))
            piece += QStringView(lower).mid(from, at - from);
        else
            keep();
    }
    // The last piece has no separator after it to close it.
    keep();
    return out;
}

QString Duplicates::key(const Occurrence &a, const Occurrence &b)
{
    return a.eventID < b.eventID ? a.eventID + QLatin1Char('|') + b.eventID
                                 : b.eventID + QLatin1Char('|') + a.eventID;
}

QList<Duplicates::Candidate> Duplicates::candidates(const OccurrenceList &occurrences, const QTimeZone &zone)
{
    QList<Candidate> out;
    const QList<Found> found = DuplicatesSweep::run(occurrences, zone).found;
    out.reserve(found.size());
    // The findings' indexes are resolved into copies, so the result does not depend on the list
    // staying around.
    for (const Found &f : found)
        out.append(Candidate{occurrences[f.first], occurrences[f.second], f.sure});
    return out;
}

Duplicates::Choice Duplicates::richer(const Occurrence &a, const Occurrence &b,
                                      const std::optional<QString> &preferred)
{
    // The preferred calendar can settle the choice only between copies on different calendars;
    // otherwise the score decides.
    if (preferred && a.calendarID != b.calendarID) {
        if (a.calendarID == *preferred) return {a, b};
        if (b.calendarID == *preferred) return {b, a};
    }
    // Guests and attendees weigh more than text. "Standup" with 2 guests, attendees and no
    // location scores 0 + 40 + 7 + 50 = 97; "Standup hold" in "Room 4" without guests or attendees
    // scores 6 + 12 = 18, so the first is kept.
    const auto score = [](const Occurrence &o) {
        return qint64(o.location ? characters(*o.location) : 0) + 20 * o.guests + characters(o.title) +
               (o.hasAttendees ? 50 : 0);
    };
    // A tie keeps `a`, so the order of the arguments matters.
    return score(b) > score(a) ? Choice{b, a} : Choice{a, b};
}

QString Duplicates::decidedKey()
{
    return FixtureSwitch::on() ? QStringLiteral("dupes.decided.qa") : QStringLiteral("dupes.decided");
}

// The instance belongs to the thread that makes the first call, which therefore has to be the main
// thread.
Duplicates &Duplicates::shared()
{
    static Duplicates *finder = new Duplicates;
    return *finder;
}

void Duplicates::setSeams(Seams seams)
{
    DuplicatesRules::seams().set(std::move(seams));
}

Duplicates::Duplicates(QObject *parent)
    : QObject(parent), m_verdicts(DuplicatesRules::readTexts(QLatin1String(verdictsKey))),
      m_decided(DuplicatesRules::readTexts(decidedKey()))
{
}

Duplicates::~Duplicates() = default;

OccurrenceList Duplicates::windowOf(const OccurrenceList &occurrences, const QDateTime &from)
{
    // The window is 3,888,000,000 ms long, more than 32 bits hold, hence the 64-bit cast.
    const QDateTime to = from.addMSecs(qint64(windowSeconds * 1000));
    // An overlap test: a meeting that began earlier and still runs at `from` is in, one that ends
    // exactly at `from` or starts exactly at `to` is out.
    return occurrences.filtered([&](const Occurrence &o) { return o.end > from && o.start < to; });
}

void Duplicates::scan(const OccurrenceList &occurrences, const QDateTime &now)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime from = now.toTimeZone(zone).date().startOfDay(zone);
    // Makes any background scan still under way outdated, so its later answer cannot overwrite
    // this one.
    ++m_scanGeneration;
    OccurrenceList window = windowOf(occurrences, from);
    // One pass of the rules serves both the rebuild and the questions.
    DuplicatesSweep::Result swept = DuplicatesSweep::run(window, zone);
    settle(std::move(window), std::move(swept), from);
}

void Duplicates::scanInBackground(const OccurrenceList &occurrences, const QDateTime &now)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime from = now.toTimeZone(zone).date().startOfDay(zone);
    // The same list on the same day is scanned once, however many views ask.
    if (m_backgroundFrom == from && m_backgroundList.sameAs(occurrences)) return;
    // Remembered before the work starts, so a second request for the same list is also dropped
    // while the first is still running.
    m_backgroundFrom = from;
    m_backgroundList = occurrences;
    const quint64 generation = ++m_scanGeneration;
    const QPointer<Duplicates> self(this);
    // The worker uses only its captured copies and static functions. `self` is carried along but
    // not looked at until the main thread, where the finder lives.
    duplicatesQueue().async([self, occurrences, from, zone, generation] {
        // What crosses to the main thread is the window, shared with the store's list, and the
        // findings: a few numbers per pair, as many pairs as the occurrences at most.
        OccurrenceList window = windowOf(occurrences, from);
        DuplicatesSweep::Result swept = DuplicatesSweep::run(window, zone);
        // The call is addressed to the application object because the finder may be gone by now.
        // Without an application the result is dropped.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, window = std::move(window), swept = std::move(swept), from, generation]() mutable {
                    // A later scan (in the background or not) makes this one's answer old.
                    if (self && generation == self->m_scanGeneration)
                        self->settle(std::move(window), std::move(swept), from);
                },
                Qt::QueuedConnection);
    });
}

void Duplicates::settle(OccurrenceList window, DuplicatesSweep::Result swept, const QDateTime &from)
{
    // The findings index into this very window, so both are replaced before rebuildFrom() reads
    // them. The rebuild comes before the early returns below, so the pairs are current even when
    // no question may be asked.
    m_lastItems = std::move(window);
    m_found = std::move(swept.found);
    m_compared = swept.compared;
    rebuildFrom(m_found);

    // One batch is asked about at a time: while one is out, or once one is full, no more pairs are
    // copied (a large calendar has thousands of pairs to ask about).
    if (m_asking) return;
    // The fixture calendar answers without a request: only requests count.
    const bool requests = !FixtureSwitch::on();
    // The first scan of another day resets the count of requests.
    if (m_askDay != from.date()) {
        m_askDay = from.date();
        m_asksOnDay = 0;
    }
    if (requests && m_asksOnDay >= asksPerDay) return;
    QList<Candidate> batch;
    for (const Found &f : std::as_const(m_found)) {
        if (batch.size() >= batchLimit) break;
        // Sure pairs need no verdict, and a pair already judged or decided is not asked about
        // again.
        if (f.sure) continue;
        const Occurrence &first = m_lastItems[f.first];
        const Occurrence &second = m_lastItems[f.second];
        const QString pairKey = key(first, second);
        if (!m_verdicts.contains(pairKey) && !m_decided.contains(pairKey))
            batch.append(Candidate{first, second, false});
    }
    if (batch.isEmpty()) return;
    // Set before the call, because ask() can answer before it returns, as it does for the fixture
    // calendar. Set afterwards, it would undo the callback's reset and block further questions.
    m_asking = true;
    // The batch is captured as copies because a later scan may replace m_lastItems while the
    // answer is awaited.
    ask(batch, [this, batch](std::optional<QStringList> verdicts) {
        if (verdicts) {
            // Stops at the shorter of the two lists: with 20 pairs and 15 verdicts, the last 5
            // stay unjudged and can be asked about at a later scan.
            for (qsizetype i = 0; i < batch.size() && i < verdicts->size(); ++i)
                m_verdicts.insert(key(batch[i].first, batch[i].second), verdicts->at(i));
            DuplicatesRules::writeTexts(QLatin1String(verdictsKey), m_verdicts);
            rebuild();
        }
        // Cleared after a failure as well. No next batch starts from here; it waits for the next
        // scan.
        m_asking = false;
    });
}

void Duplicates::rebuild()
{
    // The rules are pure and the kept occurrences unchanged since they ran: their findings stand.
    rebuildFrom(m_found);
}

void Duplicates::rebuildFrom(const QList<Found> &found)
{
    // Read at each rebuild, so a new default calendar takes effect at the next one.
    const std::optional<QString> preferred = Defaults::standard().stringValue(QLatin1String(preferredKey));
    // Most findings of a crowded day are look-alikes the web service has not judged, and they show no
    // row: the list grows with the rows it keeps, not with the findings.
    QList<Pair> next;
    for (const Found &f : found) {
        // Without a single verdict no unsure finding can pass the test below, so the work of
        // building its key is spared.
        if (!f.sure && m_verdicts.isEmpty()) continue;
        const Occurrence &first = m_lastItems[f.first];
        const Occurrence &second = m_lastItems[f.second];
        const QString pairKey = key(first, second);
        // Either decision, folded or different, takes the pair off the list.
        if (m_decided.contains(pairKey)) continue;
        bool byModel = false;
        if (!f.sure) {
            // A missing verdict and one with any other text both leave the pair out.
            if (m_verdicts.value(pairKey) != QLatin1String(suggested)) continue;
            byModel = true;
        }
        Choice choice = richer(first, second, preferred);
        next.append(Pair{pairKey, std::move(choice.keep), std::move(choice.drop), byModel});
    }
    // An unchanged list emits nothing, so rebuilding without need does not disturb listeners.
    if (next == m_pairs) return;
    m_pairs = std::move(next);
    // Updated before the signal, so listeners find the counts matching the new pairs.
    m_shown = shown(m_pairs);
    emit pairsChanged();
}

Duplicates::Shown Duplicates::shown(const QList<Pair> &pairs)
{
    // The events the pairs join, each group of them one event, shown as many times as it has copies.
    QHash<QString, qsizetype> place;
    // A disjoint-set forest: each event has a slot holding its parent's index, and a slot that
    // holds its own index is the root of a group.
    std::vector<qsizetype> parent;
    const auto find = [&](qsizetype r) {
        while (parent[size_t(r)] != r) {
            // Points the slot at its grandparent on the way up, which keeps later walks short.
            parent[size_t(r)] = parent[size_t(parent[size_t(r)])];
            r = parent[size_t(r)];
        }
        return r;
    };
    const auto root = [&](const QString &eventID) {
        auto at = place.constFind(eventID);
        if (at == place.cend()) {
            at = place.insert(eventID, qsizetype(parent.size()));
            parent.push_back(*at);
        }
        return find(*at);
    };
    for (const Pair &pair : pairs) {
        const qsizetype a = root(pair.keep.eventID);
        const qsizetype b = root(pair.drop.eventID);
        // Joins the two groups. A pair whose events already share a root adds nothing.
        if (a != b) parent[size_t(b)] = a;
    }
    QHash<qsizetype, qsizetype> copies;
    for (qsizetype i = 0; i < qsizetype(parent.size()); ++i)
        ++copies[find(i)];
    // Pairs A-B, A-C and D-E give groups of 3 and 2: 2 events, 5 times, and each 0 because the
    // sizes differ. With A-B and A-C alone it is 1 event, 3 times, each 3.
    Shown out;
    out.events = copies.size();
    out.times = qsizetype(parent.size());
    for (const qsizetype n : std::as_const(copies)) {
        // Every group has at least one member, so 0 is free to mean that no size has been taken
        // yet.
        if (out.each == 0) out.each = n;
        if (out.each != n) {
            out.each = 0;
            break;
        }
    }
    return out;
}

void Duplicates::showOnce(Pair pair)
{
    const Seams hooks = DuplicatesRules::seams().get();
    if (hooks.hide) hooks.hide(pair.drop.eventID, pair.drop.title);
    FoldedCopies::noteShownOnce(pair.keep, pair.drop);
    // The decision has to be recorded before the rebuild, which is what takes the pair off the
    // list.
    m_decided.insert(pair.id, QLatin1String(merged));
    writeDecided();
    rebuild();
    Usage::record(Usage::Feature::dupeMerge);
    if (hooks.notify) {
        // The notice may keep its undo longer than the finder lives, so it holds a guarded pointer
        // and its own copy of the pair.
        QPointer<Duplicates> self(this);
        hooks.notify(QLatin1String(showingPrefix) + pair.keep.title + QLatin1String(showingSuffix),
                     [self, pair] {
                         if (self) self->undoShowOnce(pair);
                     });
    }
    // Sent last, once the hiding, the fold and the decision are all in place for hosts that
    // reload.
    emit changed();
}

void Duplicates::undoShowOnce(const Pair &pair)
{
    const Seams hooks = DuplicatesRules::seams().get();
    if (hooks.show) hooks.show(pair.drop.eventID);
    FoldedCopies::forgetShownOnce(pair.keep, pair.drop);
    // With the decision gone the rebuild can offer the pair again, provided the current findings
    // still contain it.
    m_decided.remove(pair.id);
    writeDecided();
    rebuild();
    emit changed();
}

// Does not emit changed(): no event is hidden or shown, only the list of pairs shrinks.
void Duplicates::keepBoth(Pair pair)
{
    m_decided.insert(pair.id, QLatin1String(different));
    writeDecided();
    rebuild();
    Usage::record(Usage::Feature::dupeKeep);
}

void Duplicates::writeDecided()
{
    DuplicatesRules::writeTexts(decidedKey(), m_decided);
}

// Calls `done` with one verdict per pair in batch order, or with nothing on failure. It may do so
// before returning, so callers must have their state ready.
void Duplicates::ask(const QList<Candidate> &batch, Verdicts done)
{
    if (FixtureSwitch::on()) {
        done(QStringList(batch.size(), QLatin1String(suggested)));
        return;
    }
    const Seams hooks = DuplicatesRules::seams().get();
    // Without these three hooks no request can be made; the hiding and notice hooks are not needed
    // here.
    if (!hooks.sessionToken || !hooks.base || !hooks.manager) {
        done(std::nullopt);
        return;
    }
    QJsonArray pairs;
    for (const Candidate &c : batch)
        pairs.append(QJsonObject{{QStringLiteral("a"), DuplicatesRules::wireOccurrence(c.first)},
                                 {QStringLiteral("b"), DuplicatesRules::wireOccurrence(c.second)}});
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("pairs"), pairs}}).toJson(QJsonDocument::Compact);
    QPointer<Duplicates> self(this);
    hooks.sessionToken([self, hooks, body, done](std::optional<QString> token) {
        // `done` is dropped as well here, because the callback from settle() uses the finder
        // directly.
        if (!self) return;
        if (!token) {
            done(std::nullopt);
            return;
        }
        QUrl url = hooks.base();
        QString path = url.path();
        // Setting the path needs exactly one slash at the join: a base path "/v1" or "/v1/" gives
        // "/v1/api/calendar/duplicates", an empty one "/api/calendar/duplicates".
        if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
        url.setPath(path + QLatin1String(verdictPath));
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        QNetworkAccessManager *manager = hooks.manager();
        if (!manager) {
            done(std::nullopt);
            return;
        }
        // Only a request that goes out spends one of the day's: a scan while signed out, or while the
        // keyring's prompt waits, leaves them all for when the session comes.
        ++self->m_asksOnDay;
        // An answer that cannot be used reaches `done` as nothing, but the request still counts
        // towards the day's limit.
        WebCall::send(*manager, request, "POST", body, WebCall::Budget{0, verdictTimeoutMs}, self.data(),
                      [done](const WebAnswer &answer) { done(DuplicatesRules::verdictsOf(answer)); });
    });
}

} // namespace tessel::calendar
