/*
 * Holds the rules by which pending failures and journey steps change, and their JSON form. `merge`
 * and `stamp` take in new reports, `unsentSteps` picks the steps still to be offered, and `settle`
 * takes a finished batch out again. `toJson` and `fromJson` have to agree on keys and types,
 * because one wrong value makes the reader give up the whole file. Nothing here locks, so calls on
 * one state must come one at a time.
 */
#include "kits/feedback/FailureRecordsState.h"

#include "kits/feedback/JourneyStep.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tessel::FailureRecords {

namespace {
std::optional<QString> recordsStateText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // None means missing or not a string; an empty string is a valid value and comes back as such.
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// An optional member: absent is fine, present must be a string.
bool recordsStateOptionalText(const QJsonObject &object, const char *key, std::optional<QString> &into)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Only a missing key is undefined. A JSON null counts as present, is not a string and so fails
    // the read.
    if (value.isUndefined()) return true;
    if (!value.isString()) return false;
    into = value.toString();
    return true;
}
} // namespace

void State::merge(const Entry &entry)
{
    const auto same = std::find_if(pending.begin(), pending.end(),
                                   [&entry](const Entry &held) { return held.sameKind(entry); });
    if (same != pending.end()) {
        // Added in 64 bits, so the sum cannot overflow before the cap applies: 9999 and 5 give
        // 10000.
        same->count = int(std::min<qint64>(qint64(same->count) + entry.count, maxCount));
    } else {
        pending.append(entry);
        // Cuts from the front, where the oldest entries are. The difference is worked out because
        // a state read from a file may hold more than the limit: 53 entries and a new one make 54,
        // and four go.
        if (pending.size() > maxPending) pending.remove(0, pending.size() - maxPending);
    }
    // Called for each failure, merged or appended; `stamp` ignores it once the step is there, so
    // the time of the first one stands.
    stamp(rawValue(JourneyStep::first_action), Stamp{entry.ts, entry.feature});
}

bool State::stamp(const QString &step, const Stamp &value)
{
    // A later report must not move the time at which the step was first reached.
    if (journey.contains(step)) return false;
    journey.insert(step, value);
    return true;
}

QList<QPair<QString, Stamp>> State::unsentSteps() const
{
    // QMap walks its keys in ascending order already.
    QList<QPair<QString, Stamp>> steps;
    for (auto it = journey.cbegin(); it != journey.cend(); ++it)
        if (!journeySent.contains(it.key())) steps.append({it.key(), it.value()});
    return steps;
}

void State::settle(const QList<Entry> &sent, const QStringList &steps)
{
    for (const Entry &entry : sent) {
        // Looks for the kind, not the position: while the batch was under way, entries may have
        // been added at the end or dropped from the front.
        const auto held = std::find_if(pending.begin(), pending.end(), [&entry](const Entry &candidate) {
            return candidate.sameKind(entry);
        });
        // The entry was dropped in the meantime, so there is nothing to subtract.
        if (held == pending.end()) continue;
        // With 3 sent and 3 held the entry goes; with 3 sent and 5 held it stays with 2 and its
        // old `ts`.
        if (held->count <= entry.count)
            pending.erase(held);
        else
            held->count -= entry.count;
    }
    for (const QString &step : steps)
        if (!journeySent.contains(step)) journeySent.append(step);
    // States compare this list in order, so sorting makes two states equal whichever steps were
    // sent first.
    std::sort(journeySent.begin(), journeySent.end());
    // `sentDay` is not looked at here; the caller has to bring day and count up to date
    // beforehand.
    ++sentToday;
    // The batch is closed, so its ID must not carry over to the next one.
    uploadID.reset();
}

QByteArray State::toJson() const
{
    QJsonArray entries;
    for (const Entry &entry : pending) {
        QJsonObject object{{"ts", entry.ts},
                           {"event", entry.event},
                           {"feature", entry.feature},
                           {"count", entry.count},
                           {"code", entry.code}};
        // Left out rather than written as null, which `fromJson` would refuse.
        if (entry.account_kind) object.insert(QStringLiteral("account_kind"), *entry.account_kind);
        entries.append(object);
    }
    QJsonObject stamps;
    for (auto it = journey.cbegin(); it != journey.cend(); ++it) {
        QJsonObject object{{"ts", it->ts}};
        if (it->feature) object.insert(QStringLiteral("feature"), *it->feature);
        stamps.insert(it.key(), object);
    }
    QJsonObject root{{"pending", entries},
                     {"journey", stamps},
                     {"journeySent", QJsonArray::fromStringList(journeySent)},
                     {"sentDay", sentDay},
                     {"sentToday", sentToday}};
    if (uploadID) root.insert(QStringLiteral("uploadID"), *uploadID);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<State> State::fromJson(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Also catches bytes that are not JSON at all, since parsing then gives a null document.
    if (!document.isObject()) return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue pendingValue = root.value(QLatin1String("pending"));
    const QJsonValue journeyValue = root.value(QLatin1String("journey"));
    const QJsonValue sentValue = root.value(QLatin1String("journeySent"));
    const QJsonValue todayValue = root.value(QLatin1String("sentToday"));
    const std::optional<QString> day = recordsStateText(root, "sentDay");
    // The upload ID is not required here, because a state with no batch on offer is written
    // without it.
    if (!pendingValue.isArray() || !journeyValue.isObject() || !sentValue.isArray() ||
        !todayValue.isDouble() || !day)
        return std::nullopt;

    State state;
    state.sentDay = *day;
    // A number that is not whole, such as 2.5, reads as 0 and does not fail the file.
    state.sentToday = todayValue.toInt();
    if (!recordsStateOptionalText(root, "uploadID", state.uploadID)) return std::nullopt;
    for (const QJsonValue &value : pendingValue.toArray()) {
        const QJsonObject object = value.toObject();
        const auto ts = recordsStateText(object, "ts");
        const auto event = recordsStateText(object, "event");
        const auto feature = recordsStateText(object, "feature");
        const auto code = recordsStateText(object, "code");
        const QJsonValue count = object.value(QLatin1String("count"));
        // `toObject` gives an empty object for any other type, so the reads above are harmless and
        // the type can be checked here with the rest.
        if (!value.isObject() || !ts || !event || !feature || !code || !count.isDouble()) return std::nullopt;
        Entry entry{*ts, *event, *feature, std::nullopt, count.toInt(), *code};
        if (!recordsStateOptionalText(object, "account_kind", entry.account_kind)) return std::nullopt;
        state.pending.append(entry);
    }
    const QJsonObject stamps = journeyValue.toObject();
    for (auto it = stamps.constBegin(); it != stamps.constEnd(); ++it) {
        const QJsonObject object = it->toObject();
        const auto ts = recordsStateText(object, "ts");
        // One stamp without a time rejects the whole file, just as one broken entry does.
        if (!it->isObject() || !ts) return std::nullopt;
        Stamp stamp{*ts, std::nullopt};
        if (!recordsStateOptionalText(object, "feature", stamp.feature)) return std::nullopt;
        state.journey.insert(it.key(), stamp);
    }
    for (const QJsonValue &value : sentValue.toArray()) {
        if (!value.isString()) return std::nullopt;
        state.journeySent.append(value.toString());
    }
    return state;
}

} // namespace tessel::FailureRecords
