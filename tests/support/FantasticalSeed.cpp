/*
 * Builds test input in memory and writes it to disk: one property list that grows through the
 * setters, and JSON files made by static helpers that share nothing with it. The scalar setters
 * and `setZones` go through `set` into the root dictionary, while `addSet` edits the root itself.
 * `bytes` serializes what the root holds at that moment, so more keys can be set and the list
 * written again. Each write ends in VdirFixture::write, whose result is passed on.
 */
#include "support/FantasticalSeed.h"

#include "support/VdirFixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tessel::test {

FantasticalSeed::FantasticalSeed() : m_root(plist_new_dict()) {}

FantasticalSeed::~FantasticalSeed()
{
    // Frees the whole tree: a value handed to `set` became a child of the root and must not be
    // freed on its own.
    plist_free(m_root);
}

void FantasticalSeed::set(const char *key, plist_t value)
{
    plist_dict_set_item(m_root, key, value);
}

void FantasticalSeed::setWhole(const char *key, qint64 value)
{
    set(key, plist_new_uint(uint64_t(value)));
}

void FantasticalSeed::setText(const char *key, const QString &value)
{
    set(key, plist_new_string(value.toUtf8().constData()));
}

void FantasticalSeed::setBool(const char *key, bool value)
{
    set(key, plist_new_bool(value ? 1 : 0));
}

void FantasticalSeed::setZones(bool enabled, const QStringList &zones)
{
    setBool("TwoTimeZonesEnabled", enabled);
    // With no zones the key is still written, holding an empty array.
    plist_t array = plist_new_array();
    for (const QString &zone : zones)
        plist_array_append_item(array, plist_new_string(zone.toUtf8().constData()));
    set("AdditionalTimeZoneIdentifiers", array);
}

void FantasticalSeed::addSet(const QString &name, const QString &id,
                             const QList<QPair<QString, QString>> &calendars)
{
    // The lookup lends the node without giving it away, so later calls extend the array that the
    // first call put into the root.
    plist_t sets = plist_dict_get_item(m_root, "CalendarSets");
    if (!sets) {
        sets = plist_new_array();
        plist_dict_set_item(m_root, "CalendarSets", sets);
    }
    plist_t entries = plist_new_dict();
    for (const auto &[key, calendar] : calendars) {
        // The pair ("k1", "Home") becomes k1: {fallbackIdentifier: {string: "Home"}}. A key given
        // twice keeps the later calendar.
        plist_t fallback = plist_new_dict();
        plist_dict_set_item(fallback, "string", plist_new_string(calendar.toUtf8().constData()));
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "fallbackIdentifier", fallback);
        plist_dict_set_item(entries, key.toUtf8().constData(), entry);
    }
    plist_t set = plist_new_dict();
    plist_dict_set_item(set, "name", plist_new_string(name.toUtf8().constData()));
    plist_dict_set_item(set, "identifier", plist_new_string(id.toUtf8().constData()));
    plist_dict_set_item(set, "calendars", entries);
    plist_array_append_item(sets, set);
}

QByteArray FantasticalSeed::bytes(bool binary) const
{
    char *raw = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(m_root, &raw, &length);
    else
        plist_to_xml(m_root, &raw, &length);
    // Copies the bytes before libplist's own buffer is released by the function that matches the
    // format.
    const QByteArray out(raw, int(length));
    if (binary)
        plist_to_bin_free(raw);
    else
        plist_to_xml_free(raw);
    return out;
}

bool FantasticalSeed::write(const QString &path, bool binary) const
{
    return VdirFixture::write(path, bytes(binary));
}

QJsonObject FantasticalSeed::templateEntry(const QString &ics, const std::optional<QString> &calendar,
                                           const std::optional<QString> &key)
{
    QJsonObject entry{{QStringLiteral("calendarData"), ics}};
    // Presence decides, not content: a given but empty string still writes its key.
    if (calendar)
        entry.insert(QStringLiteral("fallbackIdentifier"),
                     QJsonObject{{QStringLiteral("string"), *calendar}});
    if (key) entry.insert(QStringLiteral("calendarIdentifier"), *key);
    return entry;
}

QString FantasticalSeed::ics(const QString &summary, const QString &start, const QString &end,
                             const QStringList &extra)
{
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:2.0"),
                      QStringLiteral("BEGIN:VEVENT")};
    if (!summary.isEmpty()) lines.append(QStringLiteral("SUMMARY:") + summary);
    // The caller brings the separator: ":20240305T090000Z" gives a plain DTSTART,
    // ";VALUE=DATE:20240305" one with a parameter. DTEND works the same way.
    if (!start.isEmpty()) lines.append(QStringLiteral("DTSTART") + start);
    if (!end.isEmpty()) lines.append(QStringLiteral("DTEND") + end);
    lines.append(extra);
    lines.append({QStringLiteral("END:VEVENT"), QStringLiteral("END:VCALENDAR")});
    // The join sets line ends only between lines, so the last line gets its own here.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool FantasticalSeed::writeTemplates(const QString &path, const QList<QJsonObject> &entries)
{
    QJsonArray array;
    for (const QJsonObject &entry : entries)
        array.append(entry);
    return VdirFixture::write(path, QJsonDocument(array).toJson());
}

bool FantasticalSeed::writeSubscriptions(const QString &path,
                                         const QList<QPair<QString, QString>> &subscriptions)
{
    QJsonArray array;
    for (const auto &[title, url] : subscriptions)
        array.append(QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("url"), url}});
    return VdirFixture::write(path, QJsonDocument(array).toJson());
}

} // namespace tessel::test
