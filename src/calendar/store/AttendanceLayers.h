#pragma once

#include "calendar/store/Occurrence.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessel::calendar {

// The vocabulary of attendance classification: what the store knows about each occurrence
// (`Input`), who the user is (`Owner`), and a classification's result (`Reading`). The rules that
// read them arrive with the attendance classifier; until then these records are what the store's
// mapping fills.
namespace AttendanceLayers {

// The user's own answer to an invitation.
enum class Answer { none, accepted, declined, tentative, pending };
// How the user would attend.
enum class Mode { online, inPerson, unknown };

[[nodiscard]] inline QString rawValue(Answer a)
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

[[nodiscard]] inline QString rawValue(Mode m)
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

} // namespace AttendanceLayers

} // namespace tessel::calendar
