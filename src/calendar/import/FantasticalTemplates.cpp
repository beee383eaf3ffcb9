/*
 * Turns a JSON file of saved event templates into a list of `EventTemplate` values. `read` checks
 * the file's shape, hands each element's iCalendar text to `fromICS`, and adds the calendar
 * details found in the JSON around it. `fromICS` joins folded lines, gathers the event's
 * properties into a hash, then passes raw values through `clock` and `unescaped`. Nothing is kept
 * between calls; the caller's `names` hash is changed along the way.
 */
#include "calendar/import/FantasticalTemplates.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tessel::calendar {

namespace {
// The lines of an iCalendar text with folded lines joined again.
QStringList fantasticalUnfolded(const QString &text)
{
    QString plain = text;
    // A carriage return left at the end of a line would make the exact comparison with
    // "BEGIN:VEVENT" fail.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QString &line : plain.split(QLatin1Char('\n'))) {
        // A leading space or tab marks a continuation: "SUMMARY:Team lu" and " nch" give
        // "SUMMARY:Team lunch", with just the one marker character dropped. The first line has
        // nothing to join, so it is kept as it stands.
        const bool folded = !lines.isEmpty() && !line.isEmpty() &&
                            (line.at(0) == QLatin1Char(' ') || line.at(0) == QLatin1Char('\t'));
        if (folded)
            lines.last().append(line.mid(1));
        else
            lines.append(line);
    }
    return lines;
}

// The first value of each property of the first event, up to its first alarm.
QHash<QString, QString> fantasticalProperties(const QStringList &lines)
{
    QHash<QString, QString> values;
    bool inEvent = false;
    for (const QString &line : lines) {
        if (line == QLatin1String("BEGIN:VEVENT")) {
            inEvent = true;
            continue;
        }
        if (line == QLatin1String("END:VEVENT")) break;
        if (line == QLatin1String("BEGIN:VALARM")) {
            // Only another BEGIN:VEVENT would set this again, and END:VEVENT ends the loop before
            // that, so an alarm's DESCRIPTION cannot pass for the event's.
            inEvent = false;
            continue;
        }
        if (!inEvent) continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        // Parameters are cut from the name: "LOCATION;LANGUAGE=en:Room 2" is stored under LOCATION
        // as "Room 2".
        const QString name = line.left(colon).section(QLatin1Char(';'), 0, 0);
        if (!values.contains(name)) values.insert(name, line.mid(colon + 1));
    }
    return values;
}

std::optional<int> fantasticalTwoDigits(QStringView text)
{
    if (text.size() != 2 || !text.at(0).isDigit() || !text.at(1).isDigit()) return std::nullopt;
    // `isDigit` also accepts decimal digits of other scripts, for which subtracting '0' below
    // would give a wrong number.
    if (text.at(0).unicode() > 0x7f || text.at(1).unicode() > 0x7f) return std::nullopt;
    return (text.at(0).unicode() - '0') * 10 + (text.at(1).unicode() - '0');
}
} // namespace

std::optional<std::pair<int, int>> FantasticalTemplates::clock(const QString &value)
{
    const qsizetype t = value.indexOf(QLatin1Char('T'));
    // With the "T" at index 8 the value needs 13 characters; "T0930" there gives hour 9 and minute
    // 30. What follows the minutes is not looked at.
    if (t < 0 || value.size() < t + 5) return std::nullopt;
    const std::optional<int> hour = fantasticalTwoDigits(QStringView(value).mid(t + 1, 2));
    const std::optional<int> minute = fantasticalTwoDigits(QStringView(value).mid(t + 3, 2));
    // A time outside the day reads as none.
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return std::pair{*hour, *minute};
}

QString FantasticalTemplates::unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(i + 1);
        if (next == QLatin1Char('n') || next == QLatin1Char('N'))
            out.append(QLatin1Char('\n'));
        else if (next == QLatin1Char(',') || next == QLatin1Char(';') || next == QLatin1Char('\\'))
            out.append(next);
        else {
            // Only the backslash is written here; the character after it takes its own turn in the
            // next round. A backslash at the very end has no partner and was copied above.
            out.append(c);
            continue;
        }
        // Skips the second character of the pair, so an escaped backslash followed by "n" gives a
        // backslash and an "n", not a line break.
        ++i;
    }
    return out;
}

std::optional<EventTemplate> FantasticalTemplates::fromICS(const QString &text)
{
    const QHash<QString, QString> values = fantasticalProperties(fantasticalUnfolded(text));
    const auto summary = values.constFind(QStringLiteral("SUMMARY"));
    if (summary == values.cend()) return std::nullopt;
    EventTemplate t;
    t.title = unescaped(*summary);
    if (t.title.isEmpty()) return std::nullopt;

    // A property that is absent reads as empty, which has no time either.
    const QString startValue = values.value(QStringLiteral("DTSTART"));
    const std::optional<std::pair<int, int>> start = clock(startValue);
    const std::optional<std::pair<int, int>> end = clock(values.value(QStringLiteral("DTEND")));
    // These defaults stay when the start has no readable time, even if the end has one.
    t.hour = 9;
    t.minute = 0;
    t.minutes = 30;
    if (start) {
        t.hour = start->first;
        t.minute = start->second;
        // Minutes since midnight are compared: 9:30 to 10:15 is 615 - 570 = 45. Equal times give
        // 0, which is raised to 5.
        if (end)
            t.minutes = std::max((end->first * 60 + end->second) - (start->first * 60 + start->second), 5);
    }
    // Eight characters are a date without a time, so `clock` found nothing and the default time is
    // still set beside the all-day mark.
    t.allDay = values.contains(QStringLiteral("DTSTART")) && startValue.size() == 8;
    if (t.allDay) t.days = 1;
    t.place = unescaped(values.value(QStringLiteral("LOCATION")));
    // Unlike the other texts, the address is taken without unescaping.
    if (values.contains(QStringLiteral("URL"))) t.url = values.value(QStringLiteral("URL"));
    if (values.contains(QStringLiteral("DESCRIPTION")))
        t.notes = unescaped(values.value(QStringLiteral("DESCRIPTION")));
    return t;
}

QList<EventTemplate> FantasticalTemplates::read(const QString &path, QHash<QString, QString> &names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray()) return {};
    const QJsonArray array = document.array();
    // One element that is not an object rejects the whole file, while an object without usable
    // event text is merely skipped in the loop below.
    if (!std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isObject(); })) return {};
    QList<EventTemplate> templates;
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        const QJsonValue data = object.value(QStringLiteral("calendarData"));
        if (!data.isString()) continue;
        std::optional<EventTemplate> t = fromICS(data.toString());
        if (!t) continue;
        const QJsonValue fallback = object.value(QStringLiteral("fallbackIdentifier"));
        const QJsonValue name =
            fallback.isObject() ? fallback.toObject().value(QStringLiteral("string")) : QJsonValue();
        if (name.isString()) t->calendarTitle = name.toString();
        const QJsonValue key = object.value(QStringLiteral("calendarIdentifier"));
        // A name already in the hash wins, whether the caller put it there or an earlier template
        // did.
        if (key.isString() && t->calendarTitle && !names.contains(key.toString()))
            names.insert(key.toString(), *t->calendarTitle);
        templates.append(*t);
    }
    return templates;
}

} // namespace tessel::calendar
