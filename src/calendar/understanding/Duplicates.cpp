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

#include <algorithm>
#include <cmath>
#include <map>

namespace tessel::calendar {

namespace {
// Where the background scans run, one at a time, for the life of the process.
SerialQueue &duplicatesQueue()
{
    static SerialQueue *queue = new SerialQueue(QStringLiteral("tessel.calendar.duplicates"));
    return *queue;
}
} // namespace

namespace DuplicatesRules {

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
    const QChar high = text.at(at++);
    if (high.isHighSurrogate() && at < text.size() && text.at(at).isLowSurrogate())
        return QChar::surrogateToUcs4(high, text.at(at++));
    return high.unicode();
}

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
    bool ok = false;
    (void)piece.toLongLong(&ok);
    return ok;
}

// `outer` contains `inner`, where an empty text contains nothing and is contained in nothing.
bool holds(const QString &outer, const QString &inner)
{
    return !outer.isEmpty() && !inner.isEmpty() && outer.contains(inner);
}

qsizetype common(const QSet<QString> &a, const QSet<QString> &b)
{
    const QSet<QString> &small = a.size() <= b.size() ? a : b;
    const QSet<QString> &large = a.size() <= b.size() ? b : a;
    qsizetype n = 0;
    for (const QString &w : small)
        n += large.contains(w) ? 1 : 0;
    return n;
}

// What one comparison reads of an occurrence, worked out once per occurrence of the day.
struct Facts
{
    const Occurrence *o = nullptr;
    double start = 0;
    double end = 0;
    QSet<QString> words;
    QString squashed;
    bool hasPlace = false;
    QString placeSquashed;
    QSet<QString> placeWords;
    qsizetype squashedCharacters = 0;
};

Facts factsOf(const Occurrence &o)
{
    Facts f;
    f.o = &o;
    f.start = dateT(o.start);
    f.end = dateT(o.end);
    f.words = Duplicates::words(o.title);
    f.squashed = Duplicates::squash(o.title);
    f.squashedCharacters = Duplicates::characters(f.squashed);
    f.hasPlace = o.location && !o.location->isEmpty();
    if (f.hasPlace) {
        f.placeSquashed = Duplicates::squash(*o.location);
        f.placeWords = Duplicates::words(*o.location);
    }
    return f;
}

// Whether two occurrences of one day look like one event: none, or whether the rules are sure.
std::optional<bool> judge(const Facts &a, const Facts &b)
{
    if (a.o->eventID == b.o->eventID) return std::nullopt;
    if (a.o->isAllDay != b.o->isAllDay) return std::nullopt;
    const bool allDay = a.o->isAllDay;
    if (!allDay) {
        if (std::abs(a.start - b.start) > Duplicates::startSpread) return std::nullopt;
        const double overlap = std::min(a.end, b.end) - std::max(a.start, b.start);
        const double shorter = std::min(a.end - a.start, b.end - b.start);
        if (shorter >= 60) {
            if (overlap < shorter / 2) return std::nullopt;
        } else if (overlap < 30) {
            return std::nullopt;
        }
    }
    const qsizetype shared = common(a.words, b.words);
    const qsizetype unionSize = std::max<qsizetype>(1, a.words.size() + b.words.size() - shared);

    bool placeMatch = false;
    if (a.hasPlace && b.hasPlace) {
        placeMatch = holds(a.placeSquashed, b.placeSquashed) || holds(b.placeSquashed, a.placeSquashed) ||
                     common(a.placeWords, b.placeWords) > 2;
    }
    const bool sameTime = allDay || (a.start == b.start && a.end == b.end);
    const QSet<QString> &smaller = a.words.size() <= b.words.size() ? a.words : b.words;
    const QSet<QString> &larger = a.words.size() <= b.words.size() ? b.words : a.words;
    const bool wordSubset = smaller.size() >= 2 && common(smaller, larger) == smaller.size();

    if (a.squashed == b.squashed) return true;
    if (a.squashedCharacters >= 8 && b.squashedCharacters >= 8 &&
        (a.squashed.contains(b.squashed) || b.squashed.contains(a.squashed)))
        return true;
    if (placeMatch && shared >= 1) return true;
    if (sameTime && wordSubset) return true;
    if (shared >= 2 || double(shared) / double(unionSize) >= 0.3) return false;
    return std::nullopt;
}

QHash<QString, QString> readTexts(const QString &key)
{
    QHash<QString, QString> out;
    const std::optional<QVariantMap> stored = Defaults::standard().dictionaryValue(key);
    if (!stored) return out;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString) return {};
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

void writeTexts(const QString &key, const QHash<QString, QString> &texts)
{
    QVariantMap map;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        map.insert(it.key(), it.value());
    Defaults::standard().setValue(key, map);
}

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
        if (!v.isString()) return std::nullopt;
        out << v.toString();
    }
    return out;
}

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
    keep();
    return out;
}

QString Duplicates::key(const Occurrence &a, const Occurrence &b)
{
    return a.eventID < b.eventID ? a.eventID + QLatin1Char('|') + b.eventID
                                 : b.eventID + QLatin1Char('|') + a.eventID;
}

QList<Duplicates::Found> Duplicates::find(const OccurrenceList &occurrences, const QTimeZone &zone)
{
    // Days in ascending order: the earliest day's pair stands for two repeating events.
    std::map<QDate, QList<qsizetype>> days;
    for (qsizetype i = 0; i < occurrences.size(); ++i) {
        const Occurrence &o = occurrences[i];
        if (o.declined || o.canceled) continue;
        days[o.start.toTimeZone(zone).date()].append(i);
    }
    QList<Found> taken;
    QSet<QString> keys;
    for (const auto &[day, list] : days) {
        if (list.size() < 2) continue;
        QList<DuplicatesRules::Facts> facts;
        facts.reserve(list.size());
        for (const qsizetype at : list)
            facts.append(DuplicatesRules::factsOf(occurrences[at]));
        for (qsizetype i = 0; i < facts.size(); ++i) {
            for (qsizetype j = i + 1; j < facts.size(); ++j) {
                const std::optional<bool> sure = DuplicatesRules::judge(facts[i], facts[j]);
                if (!sure) continue;
                const QString pairKey = key(*facts[i].o, *facts[j].o);
                if (keys.contains(pairKey)) continue;
                keys.insert(pairKey);
                taken.append(Found{list[i], list[j], *sure});
            }
        }
    }
    std::stable_sort(taken.begin(), taken.end(), [&](const Found &x, const Found &y) {
        return occurrences[x.first].start < occurrences[y.first].start;
    });
    return taken;
}

QList<Duplicates::Candidate> Duplicates::candidates(const OccurrenceList &occurrences, const QTimeZone &zone)
{
    QList<Candidate> out;
    const QList<Found> found = find(occurrences, zone);
    out.reserve(found.size());
    for (const Found &f : found)
        out.append(Candidate{occurrences[f.first], occurrences[f.second], f.sure});
    return out;
}

Duplicates::Choice Duplicates::richer(const Occurrence &a, const Occurrence &b,
                                      const std::optional<QString> &preferred)
{
    if (preferred && a.calendarID != b.calendarID) {
        if (a.calendarID == *preferred) return {a, b};
        if (b.calendarID == *preferred) return {b, a};
    }
    const auto score = [](const Occurrence &o) {
        return qint64(o.location ? characters(*o.location) : 0) + 20 * o.guests + characters(o.title) +
               (o.hasAttendees ? 50 : 0);
    };
    return score(b) > score(a) ? Choice{b, a} : Choice{a, b};
}

QString Duplicates::decidedKey()
{
    return FixtureSwitch::on() ? QStringLiteral("dupes.decided.qa") : QStringLiteral("dupes.decided");
}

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

QList<Occurrence> Duplicates::windowOf(const OccurrenceList &occurrences, const QDateTime &from)
{
    const QDateTime to = from.addMSecs(qint64(windowSeconds * 1000));
    QList<Occurrence> window;
    for (const Occurrence &o : occurrences) {
        if (o.end > from && o.start < to) window.append(o);
    }
    return window;
}

void Duplicates::scan(const OccurrenceList &occurrences, const QDateTime &now)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime from = now.toTimeZone(zone).date().startOfDay(zone);
    ++m_scanGeneration;
    QList<Occurrence> window = windowOf(occurrences, from);
    // One pass of the rules serves both the rebuild and the questions.
    const QList<Found> found = find(window, zone);
    settle(std::move(window), found);
}

void Duplicates::scanInBackground(const OccurrenceList &occurrences, const QDateTime &now)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime from = now.toTimeZone(zone).date().startOfDay(zone);
    // The same list on the same day is scanned once, however many views ask.
    if (m_backgroundFrom == from && m_backgroundList.sameAs(occurrences)) return;
    m_backgroundFrom = from;
    m_backgroundList = occurrences;
    const quint64 generation = ++m_scanGeneration;
    const QPointer<Duplicates> self(this);
    duplicatesQueue().async([self, occurrences, from, zone, generation] {
        QList<Occurrence> window = windowOf(occurrences, from);
        QList<Found> found = find(window, zone);
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, window = std::move(window), found = std::move(found), generation]() mutable {
                    // A later scan (in the background or not) makes this one's answer old.
                    if (self && generation == self->m_scanGeneration) self->settle(std::move(window), found);
                },
                Qt::QueuedConnection);
    });
}

void Duplicates::settle(QList<Occurrence> window, const QList<Found> &found)
{
    m_lastItems = std::move(window);
    rebuildFrom(found);

    // One batch is asked about at a time: while one is out, or once one is full, no more pairs are
    // copied (a large calendar has thousands of pairs to ask about).
    if (m_asking) return;
    QList<Candidate> batch;
    for (const Found &f : found) {
        if (batch.size() >= batchLimit) break;
        if (f.sure) continue;
        const Occurrence &first = std::as_const(m_lastItems)[f.first];
        const Occurrence &second = std::as_const(m_lastItems)[f.second];
        const QString pairKey = key(first, second);
        if (!m_verdicts.contains(pairKey) && !m_decided.contains(pairKey))
            batch.append(Candidate{first, second, false});
    }
    if (batch.isEmpty()) return;
    m_asking = true;
    ask(batch, [this, batch](std::optional<QStringList> verdicts) {
        if (verdicts) {
            for (qsizetype i = 0; i < batch.size() && i < verdicts->size(); ++i)
                m_verdicts.insert(key(batch[i].first, batch[i].second), verdicts->at(i));
            DuplicatesRules::writeTexts(QLatin1String(verdictsKey), m_verdicts);
            rebuild();
        }
        m_asking = false;
    });
}

void Duplicates::rebuild()
{
    rebuildFrom(find(m_lastItems, QTimeZone::systemTimeZone()));
}

void Duplicates::rebuildFrom(const QList<Found> &found)
{
    const std::optional<QString> preferred = Defaults::standard().stringValue(QLatin1String(preferredKey));
    QList<Pair> next;
    for (const Found &f : found) {
        const Occurrence &first = m_lastItems[f.first];
        const Occurrence &second = m_lastItems[f.second];
        const QString pairKey = key(first, second);
        if (m_decided.contains(pairKey)) continue;
        bool byModel = false;
        if (!f.sure) {
            if (m_verdicts.value(pairKey) != QLatin1String(suggested)) continue;
            byModel = true;
        }
        Choice choice = richer(first, second, preferred);
        next.append(Pair{pairKey, std::move(choice.keep), std::move(choice.drop), byModel});
    }
    if (next == m_pairs) return;
    m_pairs = next;
    emit pairsChanged();
}

void Duplicates::showOnce(Pair pair)
{
    const Seams hooks = DuplicatesRules::seams().get();
    if (hooks.hide) hooks.hide(pair.drop.eventID, pair.drop.title);
    FoldedCopies::noteShownOnce(pair.keep, pair.drop);
    m_decided.insert(pair.id, QLatin1String(merged));
    writeDecided();
    rebuild();
    Usage::record(Usage::Feature::dupeMerge);
    if (hooks.notify) {
        QPointer<Duplicates> self(this);
        hooks.notify(QLatin1String(showingPrefix) + pair.keep.title + QLatin1String(showingSuffix),
                     [self, pair] {
                         if (self) self->undoShowOnce(pair);
                     });
    }
    emit changed();
}

void Duplicates::undoShowOnce(const Pair &pair)
{
    const Seams hooks = DuplicatesRules::seams().get();
    if (hooks.show) hooks.show(pair.drop.eventID);
    FoldedCopies::forgetShownOnce(pair.keep, pair.drop);
    m_decided.remove(pair.id);
    writeDecided();
    rebuild();
    emit changed();
}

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

void Duplicates::ask(const QList<Candidate> &batch, Verdicts done)
{
    if (FixtureSwitch::on()) {
        done(QStringList(batch.size(), QLatin1String(suggested)));
        return;
    }
    const Seams hooks = DuplicatesRules::seams().get();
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
        if (!self) return;
        if (!token) {
            done(std::nullopt);
            return;
        }
        QUrl url = hooks.base();
        QString path = url.path();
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
        WebCall::send(*manager, request, "POST", body, WebCall::Budget{0, verdictTimeoutMs}, self.data(),
                      [done](const WebAnswer &answer) { done(DuplicatesRules::verdictsOf(answer)); });
    });
}

} // namespace tessel::calendar
