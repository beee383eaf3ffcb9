/*
 * Keeps named choices of visible calendars as JSON in the defaults and turns them into the
 * calendar store's hidden ids. A set records what is shown while the store records what is hidden,
 * so applying and naming a choice both convert through the store's full calendar list. Saving and
 * removing read the whole list, change it and write it back, so such calls must not overlap.
 */
#include "calendar/model/CalendarSets.h"

#include "calendar/model/CalendarSource.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

namespace tessel::calendar::CalendarSets {

namespace {
QSet<QString> calendarSetsIds(const QList<CalendarRef> &calendars)
{
    QSet<QString> ids;
    for (const CalendarRef &calendar : calendars)
        ids.insert(calendar.id);
    return ids;
}

// All or nothing: a missing or mistyped field, or a single id that is not a string, rejects the
// set, and saved() then returns no sets.
std::optional<CalendarSet> calendarSetsDecode(const QJsonValue &value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue shown = object.value(QStringLiteral("shown"));
    if (!id.isString() || !name.isString() || !shown.isArray()) return std::nullopt;
    CalendarSet set{id.toString(), name.toString(), {}};
    for (const QJsonValue &item : shown.toArray()) {
        if (!item.isString()) return std::nullopt;
        set.shown.append(item.toString());
    }
    return set;
}
} // namespace

QList<CalendarSet> saved()
{
    const std::optional<QByteArray> data = Defaults::standard().dataValue(QString::fromLatin1(key));
    if (!data) return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
    QList<CalendarSet> sets;
    for (const QJsonValue &value : document.array()) {
        const std::optional<CalendarSet> set = calendarSetsDecode(value);
        if (!set) return {};
        sets.append(*set);
    }
    return sets;
}

void setSaved(const QList<CalendarSet> &sets)
{
    QJsonArray array;
    for (const CalendarSet &set : sets) {
        QJsonObject object;
        object.insert(QStringLiteral("id"), set.id);
        object.insert(QStringLiteral("name"), set.name);
        object.insert(QStringLiteral("shown"), QJsonArray::fromStringList(set.shown));
        array.append(object);
    }
    Defaults::standard().setValue(QString::fromLatin1(key),
                                  QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool isReserved(const QString &name)
{
    return name.trimmed().compare(QLatin1String(allName), Qt::CaseInsensitive) == 0;
}

QString label(const CalendarSource &store, const QList<CalendarSet> &sets)
{
    const QSet<QString> visible = calendarSetsIds(store.visibleCalendars());
    const QSet<QString> all = calendarSetsIds(store.calendars());
    // With nothing visible no set is tried; otherwise a set whose calendars are all deleted would
    // intersect to nothing and match.
    if (!visible.isEmpty()) {
        for (const CalendarSet &set : sets) {
            QSet<QString> shown(set.shown.cbegin(), set.shown.cend());
            // Dropping ids the store no longer has lets an old set still match: one showing A, B
            // and a deleted C gives its name when exactly A and B are visible.
            if (shown.intersect(all) == visible) return set.name;
        }
    }
    // Ids of calendars that were deleted still sit in the hidden set; they choose nothing.
    if (QSet<QString>(store.hidden()).intersect(all).isEmpty()) return QString::fromLatin1(allName);
    return QString::fromLatin1(customName);
}

void apply(const CalendarSet *set, CalendarSource &store)
{
    Usage::record(QStringLiteral("sets.apply"));
    QSet<QString> hidden;
    // Without a set this stays empty, which shows everything. With one, it starts from every
    // existing calendar and loses the shown ones: of A, B and C, a set showing B hides A and C. A
    // calendar added after the set was saved is therefore hidden too.
    if (set) {
        hidden = calendarSetsIds(store.calendars());
        for (const QString &id : set->shown)
            hidden.remove(id);
    }
    store.setHidden(hidden);
}

QList<CalendarSet> saveCurrent(const QString &name, const CalendarSource &store)
{
    const QString trimmed = name.trimmed();
    // The reserved name is what label() gives when nothing is hidden, so a set by that name could
    // not be told from that state.
    if (trimmed.isEmpty() || isReserved(trimmed)) return saved();
    Usage::record(QStringLiteral("sets.save"));
    QList<CalendarSet> sets = saved();
    // A replaced set is not edited in place: the old one goes and the new one joins the end under
    // a fresh id, so an id held from before no longer finds it.
    sets.removeIf(
        [&](const CalendarSet &set) { return set.name.compare(trimmed, Qt::CaseInsensitive) == 0; });
    CalendarSet fresh{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), trimmed, {}};
    for (const CalendarRef &calendar : store.visibleCalendars())
        fresh.shown.append(calendar.id);
    sets.append(fresh);
    setSaved(sets);
    return sets;
}

QList<CalendarSet> remove(const CalendarSet &set)
{
    QList<CalendarSet> sets = saved();
    // Matched by id, not by name; an unknown id leaves the list unchanged, though it is still
    // written back.
    sets.removeIf([&](const CalendarSet &item) { return item.id == set.id; });
    setSaved(sets);
    return sets;
}

} // namespace tessel::calendar::CalendarSets
