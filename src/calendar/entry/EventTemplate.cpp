/*
 * Turns event templates into JSON objects and back. Writing leaves out optional members without a
 * value; reading is strict about types, so one wrong member refuses the whole template. The small
 * readers in the unnamed namespace give nothing for a value of the wrong type, and fromJson
 * combines them, first for the required members and then for the optional ones, capping lengths
 * and day counts on the way.
 */
#include "calendar/entry/EventTemplate.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {

// Whole numbers a double holds exactly; JSON numbers arrive as doubles.
constexpr double templateWholeLimit = 9007199254740992.0; // 2^53

// Gives a JSON number as an integer only when nothing would be lost: 60 and 60.0 read as 60, while
// 60.5, the text "60" and anything beyond the limit on either side give nothing. The bound also
// keeps the cast to qint64 in range.
std::optional<qint64> templateWhole(const QJsonValue &value)
{
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > templateWholeLimit)
        return std::nullopt;
    return qint64(number);
}

// Absent or null: nothing, and fine. Present with the wrong type: malformed.
template <typename T, typename Read>
bool templateOptional(const QJsonObject &object, const char *key, std::optional<T> &out, Read read)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // On this path `out` keeps what it had; false comes only from a present value that `read`
    // refused.
    if (value.isUndefined() || value.isNull()) return true;
    out = read(value);
    return out.has_value();
}

std::optional<QString> templateText(const QJsonValue &value)
{
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

} // namespace

QString EventTemplate::newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject EventTemplate::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},           {QStringLiteral("title"), title},
                       {QStringLiteral("minutes"), minutes}, {QStringLiteral("place"), place},
                       {QStringLiteral("hour"), hour},       {QStringLiteral("minute"), minute},
                       {QStringLiteral("allDay"), allDay}};
    if (days) object.insert(QStringLiteral("days"), *days);
    if (calendarTitle) object.insert(QStringLiteral("calendarTitle"), *calendarTitle);
    if (url) object.insert(QStringLiteral("url"), *url);
    if (notes) object.insert(QStringLiteral("notes"), *notes);
    return object;
}

std::optional<EventTemplate> EventTemplate::fromJson(const QJsonValue &value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> id = templateText(object.value(QLatin1String("id")));
    const std::optional<QString> title = templateText(object.value(QLatin1String("title")));
    const std::optional<qint64> minutes = templateWhole(object.value(QLatin1String("minutes")));
    const std::optional<QString> place = templateText(object.value(QLatin1String("place")));
    const std::optional<qint64> hour = templateWhole(object.value(QLatin1String("hour")));
    const std::optional<qint64> minute = templateWhole(object.value(QLatin1String("minute")));
    const QJsonValue allDay = object.value(QLatin1String("allDay"));
    if (!id || !title || !minutes || !place || !hour || !minute || !allDay.isBool()) return std::nullopt;

    EventTemplate t;
    t.id = *id;
    t.title = *title;
    // A stored 0 or negative length becomes 1 and 600000 becomes 527040; the template is kept, not
    // refused.
    t.minutes = std::clamp<qint64>(*minutes, 1, longestMinutes);
    t.place = *place;
    t.hour = *hour;
    t.minute = *minute;
    t.allDay = allDay.toBool();
    if (!templateOptional(object, "days", t.days, templateWhole) ||
        !templateOptional(object, "calendarTitle", t.calendarTitle, templateText) ||
        !templateOptional(object, "url", t.url, templateText) ||
        !templateOptional(object, "notes", t.notes, templateText))
        return std::nullopt;
    // Capped only when present, since an absent count has its own meaning of one day.
    if (t.days) t.days = std::clamp<qint64>(*t.days, 1, mostDays);
    return t;
}

} // namespace tessel::calendar
