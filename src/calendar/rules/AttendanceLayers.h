#pragma once

#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tessel::calendar {

// Attendance classification: what the store knows about each occurrence (`Input`), who the user
// is (`Owner`), a classification's result (`Reading`), the text rules over event texts and the
// reading of one occurrence or a whole fetch. The store runs it on its fetch thread.
namespace AttendanceLayers {

// The user's own answer to an invitation.
enum class Answer { none, accepted, declined, tentative, pending };
// How the user would attend.
enum class Mode { online, inPerson, unknown };

[[nodiscard]] inline QString text(Answer a)
{
    switch (a) {
    case Answer::none:
        return QStringLiteral("none");
    case Answer::accepted:
        return QStringLiteral("accepted");
    case Answer::declined:
        return QStringLiteral("declined");
    case Answer::tentative:
        return QStringLiteral("tentative");
    case Answer::pending:
        return QStringLiteral("pending");
    }
    return {};
}

[[nodiscard]] inline QString text(Mode m)
{
    switch (m) {
    case Mode::online:
        return QStringLiteral("online");
    case Mode::inPerson:
        return QStringLiteral("inPerson");
    case Mode::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

// Everything the classification knows about one occurrence.
struct Input
{
    QString id;
    QString seriesID;
    QString title;
    QString location;
    QString notes;
    QString calendarTitle;
    bool isAllDay = false;
    QDateTime start = QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()); // the distant past
    QDateTime end = QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    Answer answer = Answer::none;
    bool organizerIsMe = false;
    qint64 guests = 0;
    bool hasMeetingLink = false;
    QStringList alsoOn; // titles of the other calendars showing the same event in one fetch

    friend bool operator==(const Input &, const Input &) = default;
};

// Who the user is, as far as the fetched events tell.
struct Owner
{
    QString name;
    QStringList aliases;
    QStringList emails; // lower-case, without "mailto:"
    friend bool operator==(const Owner &, const Owner &) = default;
};

// The result of classifying one occurrence.
struct Reading
{
    AttendanceLayer layer = AttendanceLayer::going;
    Mode mode = Mode::unknown;
    QString why;
    bool sure = false;
    friend bool operator==(const Reading &, const Reading &) = default;
};

// The text rules of the classification. Every function is pure and runs on any thread; the
// patterns are compiled once, on first use, and shared.
[[nodiscard]] bool isMeetingLink(const QString &text);
[[nodiscard]] Mode mode(const Input &input);
// The first word, lower-cased; empty when there is none.
[[nodiscard]] QString first(const QString &text);
// The last word, lower-cased, when there are at least two; else empty.
[[nodiscard]] QString last(const QString &text);
// The trip text of notes: a "Trip:" line, else a shared-trip title line; at most 120 characters.
[[nodiscard]] QString trip(const QString &notes);
// The names on the first "Traveler(s):" line (at most 12); none when there is no such line.
[[nodiscard]] std::optional<QStringList> travelers(const QString &notes);
// "Ann and Bo's trip", at most 60 characters.
[[nodiscard]] QString whoseTrip(const QStringList &names);
// The first name of another person whose address titles the calendar, "someone else" when it
// cannot be told, empty when the title is no address or the user's own.
[[nodiscard]] QString otherPersonsEmailCalendar(const QString &calendarTitle, const Owner &owner);
// The other person behind a calendar title ("Bo's Calendar" or an address); empty when none.
[[nodiscard]] QString othersCalendar(const QString &calendarTitle, const Owner &owner);
// Whether a person's name is the user's: first word in the name set, last names agreeing.
[[nodiscard]] bool namesOwner(const QString &name, const QSet<QString> &names, const QString &ownerLast);
// The owner's name set: the first words of the name and every alias, without empty ones.
[[nodiscard]] QSet<QString> names(const Owner &owner);

// One occurrence's reading: the first of twenty rules that applies. An override (by occurrence id,
// then by series id) beats every rule and reads "you".
[[nodiscard]] Reading read(const Input &input, const Owner &owner,
                           const QHash<QString, AttendanceLayer> &overrides = {});
// Every input of one fetch, in order; legs of somebody else's trip that name no travellers take
// the travellers of the trip's other events.
[[nodiscard]] QList<Reading> readAll(const QList<Input> &inputs, const Owner &owner,
                                     const QHash<QString, AttendanceLayer> &overrides = {});

// `readAll` in parts, for a caller that keeps each input's `read` between fetches: what one input
// tells of its trip (from its notes alone), the fetch's trips gathered from those, and one reading
// with its fetch's trips applied.
struct TripLeg
{
    QString trip;                         // `trip(notes)`
    std::optional<QStringList> travelers; // `travelers(notes)`
};
struct Trip
{
    bool owner = false; // a leg names the user among its travellers
    QStringList names;  // the travellers of the legs that do not
};
[[nodiscard]] TripLeg tripLeg(const Input &input);
[[nodiscard]] QHash<QString, Trip> trips(const QList<TripLeg> &legs, const Owner &owner);
[[nodiscard]] Reading withTrips(const Reading &reading, const TripLeg &leg,
                                const QHash<QString, Trip> &trips);

// The sixteen shared patterns by name, for the test that proves each compiles.
[[nodiscard]] QList<std::pair<QString, const QRegularExpression *>> patterns();

// The first `count` user-perceived characters of a text.
[[nodiscard]] QString graphemePrefix(const QString &text, int count);

} // namespace AttendanceLayers

} // namespace tessel::calendar
