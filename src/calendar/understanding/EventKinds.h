#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/understanding/EventKind.h"

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessel {
class NimbrelAI;
}

namespace tessel::calendar {

// The rules that sort an occurrence into a kind, with the word lists and place tests around them,
// and the question put to a language model when the rules are only guessing. Pure functions and
// constants (the patterns are compiled once); any thread, except `modelKind`, which runs on the
// calling thread's event loop.
class EventKinds
{
public:
    // What the rules chose, whether they are sure, and the short phrase that says why.
    struct Verdict
    {
        EventKind kind = EventKind::meeting;
        bool sure = false;
        QString why;
        friend bool operator==(const Verdict &, const Verdict &) = default;
    };

    // A language model's answer: both keys required, "kind" a text and "confidence" a number.
    struct ModelReply
    {
        QString kind;
        double confidence = 0;
        [[nodiscard]] static std::optional<ModelReply> fromJson(const QJsonValue &value);
        friend bool operator==(const ModelReply &, const ModelReply &) = default;
    };

    static constexpr double modelConfidenceFloor = 0.7;
    static constexpr double reminderMaxMinutes = 30;
    static constexpr double allDayMinutes = 1440;

    // Lower-case word lists; an entry with a trailing blank only matches when a blank follows.
    [[nodiscard]] static const QStringList &virtualPlaceWords();
    [[nodiscard]] static const QStringList &callMarkers();
    [[nodiscard]] static const QStringList &reminderVerbs();
    [[nodiscard]] static const QStringList &reminderTells();
    [[nodiscard]] static const QStringList &reminderCalendars();
    [[nodiscard]] static const QStringList &reminderEndings();
    [[nodiscard]] static const QStringList &workingLocationTitles();
    [[nodiscard]] static const QStringList &blockWords();
    // Places that say where the user is rather than an address to look up.
    [[nodiscard]] static const QSet<QString> &personalPlaces();

    // True when the lower-cased place holds a virtual-place word ("Zoom Room 4", "Online").
    [[nodiscard]] static bool isVirtualPlace(const QString &place);
    // Tests answer `isVirtualPlace` with their own rule; an empty function restores the real one.
    static void setVirtualPlaceForTesting(std::function<bool(const QString &)> rule);
    // The place key: folded (case, accents), every run of other than letters, marks and digits one
    // blank, trimmed, a leading "the " dropped ("  The   Office! " gives "office").
    [[nodiscard]] static QString normPlace(const QString &text);
    // True when the place names somewhere but is no street address, link or personal place.
    [[nodiscard]] static bool isVagueAddress(const QString &place);

    [[nodiscard]] static Verdict classify(const QString &title, const QString &haystack, qint64 others,
                                          const std::optional<QString> &place, double minutes,
                                          const QString &calendar);
    [[nodiscard]] static Verdict classify(const Occurrence &occurrence);
    // The occurrence's length in minutes, fraction included.
    [[nodiscard]] static double minutes(const Occurrence &occurrence);

    // The kind a model's answer may give: confident enough, a known kind, and no reminder between
    // 30 minutes and a whole day.
    [[nodiscard]] static std::optional<EventKind> accept(const ModelReply &reply, double minutes);

    // The model's instructions.
    [[nodiscard]] static QString system();
    // The model's input: {"has_place":…,"minutes":…,"title":…}, compact, keys sorted, "/" as "\/".
    [[nodiscard]] static QString modelPayload(const QString &title, double minutes, bool hasPlace);
    // Asks `ai` about one event and hands `done` the accepted kind, or none, on a later turn of the
    // loop; never fails. Nothing is delivered when `context` goes first.
    static void modelKind(const QString &title, double minutes, bool hasPlace, const NimbrelAI &ai,
                          const QObject *context, std::function<void(std::optional<EventKind>)> done);
};

} // namespace tessel::calendar
