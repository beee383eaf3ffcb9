#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace tessel::calendar {

// Seconds since 2001-01-01 00:00:00 UTC: the count the calendar window's time arithmetic and
// occurrence ids rest on.
[[nodiscard]] double dateT(const QDateTime &date);
// The whole-seconds form used in ids: truncated toward zero.
[[nodiscard]] qint64 wholeT(const QDateTime &date);
// The instant `t` seconds after 2001-01-01 UTC.
[[nodiscard]] QDateTime dateFromT(double t);

// The seven attendance layers, in their display order.
enum class AttendanceLayer { going, online, maybe, others, todo, dates, no };

[[nodiscard]] QString text(AttendanceLayer layer);
[[nodiscard]] std::optional<AttendanceLayer> attendanceLayerFromText(const QString &raw);
// The label a person reads ("In person", "Not going").
[[nodiscard]] QString words(AttendanceLayer layer);
[[nodiscard]] QList<AttendanceLayer> allAttendanceLayers();

// One instance of an event as the calendar window shows it. Made by the calendar store, the account
// feed's fill and the fixture calendar; plain value, copied freely between threads.
struct Occurrence
{
    QString id;
    QString eventID;
    QString title;
    QDateTime start;
    QDateTime end;
    bool isAllDay = false;
    QString calendarID;
    QString calendarTitle;
    quint32 colorHex = 0;
    std::optional<QString> location;
    bool hasAttendees = false;
    qint64 guests = 0;
    QStringList people;
    bool declined = false;
    bool tentative = false;
    bool canceled = false;
    std::optional<QString> timeZoneID;
    QString haystack;
    bool pending = false;
    AttendanceLayer layer = AttendanceLayer::going;
    QString layerWhy;
    bool layerSure = false;
    // On a day its series repeats more often than the calendar shows, how many of the series' starts
    // that day are not shown (as `EventRecord::unshownStarts`); else 0.
    qint64 unshownStarts = 0;

    // False for all-day occurrences; otherwise start <= date < end.
    [[nodiscard]] bool isRunning(const QDateTime &date) const;

    // Texts compare by canonical (NFC) equivalence, dates by instant.
    friend bool operator==(const Occurrence &a, const Occurrence &b);
};

size_t qHash(const Occurrence &o, size_t seed = 0);

// Canonical text helpers shared by the store's rules.
[[nodiscard]] QString canonicalText(const QString &text);
[[nodiscard]] bool canonicalEqual(const QString &a, const QString &b);
// Ordinal comparison of the canonical forms' code points (<0, 0, >0).
[[nodiscard]] int ordinalCompare(const QString &a, const QString &b);

// The order the store publishes occurrences in: earlier start first, the longer first on equal
// starts, otherwise stable.
void sortInOccurrenceOrder(QList<Occurrence> &occurrences);

} // namespace tessel::calendar
