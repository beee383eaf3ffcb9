/*
 * Turns the web service's JSON into the feed's values, checking each type before use because a
 * wrong one must give nothing or a default, not a half-read value. For events, eventObjects
 * accepts or rejects the whole list, then shownEvents passes each object through dayEvent, drops
 * the hidden ones and sorts the rest. Join links come from the shared FeedJoinLinks, whose read
 * shownEvents closes, so dayEvent called alone adds to a read without ending it.
 */
#include "menubar/feed/FeedDecoder.h"

#include "engine/IsoDate.h"
#include "menubar/feed/FeedJoinLinks.h"

#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessel::menubar {

namespace {
// An event without a readable end lasts this long.
constexpr qint64 decoderDefaultLengthSeconds = 3600;

// A missing key, a null and a number all read as empty text, so callers can't tell them from an
// empty string.
QString decoderText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}
} // namespace

std::optional<QDateTime> FeedDecoder::parseDate(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty()) return std::nullopt;
    return IsoDate::parseDate(QVariant(value.toString()));
}

std::optional<DayEvent> FeedDecoder::dayEvent(const QJsonObject &event)
{
    DayEvent day;
    // Only a JSON true counts; the text "true" or the number 1 leaves the event a timed one.
    day.allDay = event.value(QStringLiteral("allDay")) == QJsonValue(true);
    const std::optional<QDateTime> start = parseDate(event.value(QStringLiteral("start")));
    if (!start) return std::nullopt;
    day.start = *start;
    // A start of 10:00 with no readable end gives an end of 11:00.
    day.end =
        parseDate(event.value(QStringLiteral("end"))).value_or(start->addSecs(decoderDefaultLengthSeconds));
    day.layer = decoderText(event, QStringLiteral("layer"));
    static const QStringList hiddenLayers = {QStringLiteral("others"), QStringLiteral("no"),
                                             QStringLiteral("dates"), QStringLiteral("todo")};
    if (hiddenLayers.contains(day.layer)) return std::nullopt;
    if (event.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("cancelled"))) return std::nullopt;
    // Comes after the tests for start, layer and status, so the rules are not run for an event
    // that won't be shown.
    day.join = FeedJoinLinks::shared().of(event);
    const QString id = decoderText(event, QStringLiteral("id"));
    day.title = decoderText(event, QStringLiteral("title"));
    // The start's own text is part of the id, so two events sharing an id but not a start stay
    // apart. Id "a1" gives "a1|" plus that text; without an id, the title "Lunch" gives "t:Lunch|"
    // plus the same.
    day.id = (id.isEmpty() ? QStringLiteral("t:") + day.title : id) + QLatin1Char('|') +
             decoderText(event, QStringLiteral("start"));
    day.calendarName = decoderText(event, QStringLiteral("calendarName"));
    day.color = decoderText(event, QStringLiteral("calendarColor"));
    return day;
}

std::optional<QJsonArray> FeedDecoder::eventObjects(const FeedReply &reply)
{
    if (reply.code != 200 || !reply.json) return std::nullopt;
    const QJsonValue list = reply.json->value(QStringLiteral("events"));
    if (!list.isArray()) return std::nullopt;
    const QJsonArray array = list.toArray();
    // One item that is not an object rejects the whole answer, so a damaged list is not taken for
    // a shorter one.
    for (const QJsonValue &item : array) {
        if (!item.isObject()) return std::nullopt;
    }
    return array;
}

QList<DayEvent> FeedDecoder::shownEvents(const QJsonArray &events)
{
    QList<DayEvent> shown;
    for (const QJsonValue &item : events) {
        if (auto event = dayEvent(item.toObject())) shown.append(*event);
    }
    // Once for the whole array, after the last dayEvent: calling it for each event would age out
    // links that this same read still needs.
    FeedJoinLinks::shared().readDone();
    std::stable_sort(shown.begin(), shown.end(),
                     [](const DayEvent &a, const DayEvent &b) { return a.start < b.start; });
    return shown;
}

std::optional<QList<FeedCalendar>> FeedDecoder::calendars(const QJsonObject &state)
{
    // A missing list gives nothing, while an empty array gives an empty list; callers can tell
    // "not told" from "none".
    if (!state.value(QStringLiteral("calendars")).isArray()) return std::nullopt;
    QList<FeedCalendar> calendars;
    for (const QJsonValue &item : state.value(QStringLiteral("calendars")).toArray()) {
        if (!item.isObject()) continue;
        const QJsonObject entry = item.toObject();
        const QJsonValue id = entry.value(QStringLiteral("id"));
        // Only a JSON false switches a calendar off; without the field it counts as enabled. An
        // entry without a text id is skipped alone and the others are kept.
        if (!id.isString() || entry.value(QStringLiteral("enabled")) == QJsonValue(false)) continue;
        FeedCalendar calendar;
        calendar.id = id.toString();
        const QJsonValue name = entry.value(QStringLiteral("name"));
        const QJsonValue summary = entry.value(QStringLiteral("summary"));
        // The first of the two that is text wins, even when empty; the id stands in when neither
        // is.
        calendar.name = name.isString()      ? name.toString()
                        : summary.isString() ? summary.toString()
                                             : calendar.id;
        calendar.color = decoderText(entry, QStringLiteral("color"));
        calendars.append(calendar);
    }
    return calendars;
}

std::optional<QVariantMap> FeedDecoder::alertPrefs(const FeedReply &reply)
{
    if (reply.code != 200 || !reply.json) return std::nullopt;
    const QJsonValue prefs = reply.json->value(QStringLiteral("prefs"));
    if (!prefs.isObject()) return std::nullopt;
    const QJsonValue alerts = prefs.toObject().value(QStringLiteral("alerts"));
    if (!alerts.isObject()) return std::nullopt;
    return alerts.toObject().toVariantMap();
}

std::optional<QHash<QString, double>> FeedDecoder::handled(const FeedReply &reply)
{
    const QJsonValue handled =
        reply.code == 200 && reply.json ? reply.json->value(QStringLiteral("handled")) : QJsonValue();
    if (!handled.isObject()) return std::nullopt;
    QHash<QString, double> map;
    const QJsonObject object = handled.toObject();
    // Unlike the events, a bad entry here costs only itself: {"a": 5, "b": "x"} gives a map with
    // just a.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isDouble() && std::isfinite(it.value().toDouble()))
            map.insert(it.key(), it.value().toDouble());
    }
    return map;
}

QString FeedDecoder::rawEventsText(const QJsonArray &events)
{
    // "/" is written "\/" as the service's own serializer writes it; in the UTF-8 bytes, where no other
    // character holds its byte and the replacing costs a third of what it does in the text.
    QByteArray raw = QJsonDocument(events).toJson(QJsonDocument::Compact);
    // Compact JSON has "/" only inside strings, where "\/" reads back as "/", so the values stay
    // the same: "a/b" becomes "a\/b".
    raw.replace('/', "\\/");
    return QString::fromUtf8(raw);
}

} // namespace tessel::menubar
