#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <plist/plist.h>

namespace tessel::test {

// A copy of the other calendar application's settings written by a test, from the shapes its import
// reads: a preference list built with libplist (binary or XML), a templates file of one-event
// iCalendar texts and a subscriptions file.
class FantasticalSeed
{
public:
    FantasticalSeed();
    ~FantasticalSeed();
    FantasticalSeed(const FantasticalSeed &) = delete;
    FantasticalSeed &operator=(const FantasticalSeed &) = delete;

    // Sets a key of the list's top dictionary (the list takes the value).
    void set(const char *key, plist_t value);
    void setWhole(const char *key, qint64 value);
    void setText(const char *key, const QString &value);
    void setBool(const char *key, bool value);
    // "TwoTimeZonesEnabled" and "AdditionalTimeZoneIdentifiers".
    void setZones(bool enabled, const QStringList &zones);
    // Appends a set to "CalendarSets": each calendar as (key, name).
    void addSet(const QString &name, const QString &id, const QList<QPair<QString, QString>> &calendars);

    // The list in binary or XML form.
    [[nodiscard]] QByteArray bytes(bool binary = true) const;
    bool write(const QString &path, bool binary = true) const;

    // One template entry: {"calendarData": ics, "fallbackIdentifier": {"string": calendar},
    // "calendarIdentifier": key}, the last two only when given.
    [[nodiscard]] static QJsonObject templateEntry(const QString &ics,
                                                   const std::optional<QString> &calendar = std::nullopt,
                                                   const std::optional<QString> &key = std::nullopt);
    // A calendar of one event: SUMMARY, DTSTART and DTEND (each left out when empty) and the extra
    // property lines, CRLF line ends.
    [[nodiscard]] static QString ics(const QString &summary, const QString &start, const QString &end,
                                     const QStringList &extra = {});
    static bool writeTemplates(const QString &path, const QList<QJsonObject> &entries);
    // [{"title": t, "url": u}, …]
    static bool writeSubscriptions(const QString &path, const QList<QPair<QString, QString>> &subscriptions);

private:
    plist_t m_root;
};

} // namespace tessel::test
