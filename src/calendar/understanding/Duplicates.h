#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"
#include "calendar/model/WindowKeys.h"
#include "calendar/understanding/DuplicatesSweep.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tessel::calendar {

// The calendar window's one duplicate finder: it pairs the occurrences of the coming 45 days that look
// like one meeting shown twice (an invitation and a hold in its slot), asks the product web service
// about the pairs the rules are not sure of, and publishes the pairs the duplicates card offers to
// fold. "Show once" hides the dropped copy's event on this computer only and records the fold;
// "Keep both" records that the two are different. Nothing is written to any calendar.
//
// The pairing rules are pure static functions, callable from any thread (the cloud fill compares feed
// titles with `squash`); `DuplicatesSweep` runs them over a list, in time and pairs linear in it: the
// copies a sync loop leaves of one invitation pair each with the first of them. The finder itself is one
// shared instance on the main thread, made on first use and never torn down; it reads its stored verdicts and
// decisions once, when it is made. Tests make finders of their own.
//
// What it needs of the window above it (hiding events, the notice, the web session) it reaches through
// `Seams`, which the window installs at start-up; until then nothing is hidden, nothing is shown and
// no verdict is asked for.
class Duplicates : public QObject
{
    Q_OBJECT
public:
    // What the rules say of two occurrences of one day: one event shown twice, surely or perhaps.
    struct Candidate
    {
        Occurrence first;
        Occurrence second;
        bool sure = false;
        friend bool operator==(const Candidate &, const Candidate &) = default;
    };
    // The copy that stays visible and the copy that Show once hides.
    struct Choice
    {
        Occurrence keep;
        Occurrence drop;
    };
    // One pair the card offers, identified by its pair key.
    struct Pair
    {
        QString id;
        Occurrence keep;
        Occurrence drop;
        // The pair rests on the web service's verdict rather than on the rules alone.
        bool byModel = false;
        friend bool operator==(const Pair &, const Pair &) = default;
    };

    // The window's pieces the finder calls; each may be left empty.
    struct Seams
    {
        // Hides every occurrence of an event on this computer; shows them again.
        std::function<void(const QString &eventID, const QString &title)> hide;
        std::function<void(const QString &eventID)> show;
        // The shared notice, with an Undo when one is given.
        std::function<void(const QString &text, std::function<void()> undo)> notify;
        // The product web service: its base address, a bearer token (none when there is no session)
        // and the window's network manager.
        std::function<QUrl()> base;
        std::function<void(std::function<void(std::optional<QString>)>)> sessionToken;
        std::function<QNetworkAccessManager *()> manager;
    };

    // The name of the change the hosts listen for (the `changed` signal).
    static constexpr const char *changedName = "TesselDuplicatesChanged";
    static constexpr const char *verdictsKey = "dupes.verdicts";
    static constexpr const char *suggested = "suggested";
    static constexpr const char *merged = "merged";
    static constexpr const char *different = "different";
    static constexpr const char *preferredKey = WindowKeys::defaultCalendar;
    static constexpr const char *verdictPath = "api/calendar/duplicates";
    static constexpr int verdictTimeoutMs = 20000;
    static constexpr int batchLimit = 20;
    // The most verdict requests sent on one day (the scans' day): a calendar with thousands of pairs to
    // ask about, or a service that keeps failing, is asked again the next day rather than at every scan.
    // A question that never left (no session yet) spends none of them.
    static constexpr int asksPerDay = 10;
    static constexpr int windowDays = 45;
    static constexpr double windowSeconds = windowDays * 86400.0;
    static constexpr double startSpread = 900;
    static constexpr const char *showingPrefix = "Showing ";
    static constexpr const char *showingSuffix = " once";

    // Lower-cased, keeping only the user-perceived characters that are letters or numbers.
    [[nodiscard]] static QString squash(const QString &text);
    // The title words: lower-cased pieces between characters that are not letters, marks or digits,
    // at least 2 characters long, neither a stop word nor a whole number that fits 64 bits.
    [[nodiscard]] static QSet<QString> words(const QString &text);
    // The two event ids in ascending order joined by "|": the same for both orders and for every
    // occurrence of two repeating events.
    [[nodiscard]] static QString key(const Occurrence &a, const Occurrence &b);
    // The candidates among `occurrences`, days taken in `zone`, sorted by the first one's start.
    [[nodiscard]] static QList<Candidate> candidates(const OccurrenceList &occurrences,
                                                     const QTimeZone &zone = QTimeZone::systemTimeZone());
    // The copy to keep: the one on `preferred` when exactly one is, else the richer, else `a`.
    [[nodiscard]] static Choice richer(const Occurrence &a, const Occurrence &b,
                                       const std::optional<QString> &preferred);
    // The number of user-perceived characters.
    [[nodiscard]] static int characters(const QString &text);

    // Where the decisions are kept: "dupes.decided", or "dupes.decided.qa" under the fixture calendar.
    [[nodiscard]] static QString decidedKey();

    [[nodiscard]] static Duplicates &shared();
    static void setSeams(Seams seams);

    explicit Duplicates(QObject *parent = nullptr);
    ~Duplicates() override;

    // Keeps the occurrences of the 45 days from the start of `now`'s day, rebuilds the pairs and, when
    // pairs wait for a verdict, none is being asked for and the day's requests are not spent, asks
    // about the first 20 of them.
    void scan(const OccurrenceList &occurrences, const QDateTime &now);
    // As `scan`, with the window taken and the rules run on a worker thread; the pairs change once
    // that answers, unless a later scan came meanwhile. A list scanned in the background already on
    // the same day is not scanned again. The views' scans after each load.
    void scanInBackground(const OccurrenceList &occurrences, const QDateTime &now);
    // Works the pairs out again from the kept occurrences' candidates, the verdicts and the decisions.
    void rebuild();
    // Hides the pair's dropped copy on this computer, with a notice that offers Undo. The pair is
    // taken by value: callers pass elements of `pairs`, which this replaces.
    void showOnce(Pair pair);
    // Records that the pair's two events are different; final.
    void keepBoth(Pair pair);

    [[nodiscard]] const QList<Pair> &pairs() const { return m_pairs; }
    // What the pairs show more than once: pairs that share an event are copies of one, so 300 copies
    // of one meeting are one event shown 300 times, and two unrelated pairs two events shown twice.
    struct Shown
    {
        qsizetype events = 0; // the events shown more than once
        qsizetype times = 0;  // how many copies of them stand in the window, all told
        qsizetype each = 0;   // how many times each is shown when all are shown as often, else 0
        friend bool operator==(const Shown &, const Shown &) = default;
    };
    [[nodiscard]] const Shown &shown() const { return m_shown; }
    [[nodiscard]] static Shown shown(const QList<Pair> &pairs);
    [[nodiscard]] const QHash<QString, QString> &verdicts() const { return m_verdicts; }
    [[nodiscard]] const QHash<QString, QString> &decided() const { return m_decided; }
    [[nodiscard]] bool asking() const { return m_asking; }
    [[nodiscard]] const OccurrenceList &lastItems() const { return m_lastItems; }
    // How many pairs of occurrences the rules compared at the last scan: its work.
    [[nodiscard]] qsizetype compared() const { return m_compared; }

signals:
    // `pairs` has a new value.
    void pairsChanged();
    // A pair was folded or unfolded: hosts reload the calendar store.
    void changed();

private:
    using Found = DuplicatesSweep::Found;
    // The occurrences of the 45 days from `from`, shared with the list they come from.
    [[nodiscard]] static OccurrenceList windowOf(const OccurrenceList &occurrences, const QDateTime &from);
    // Takes `window` (the 45 days from `from`) as the kept occurrences with the rules' findings in it:
    // rebuilds the pairs and asks about those waiting for a verdict.
    void settle(OccurrenceList window, DuplicatesSweep::Result swept, const QDateTime &from);

    using Verdicts = std::function<void(std::optional<QStringList>)>;
    void ask(const QList<Candidate> &batch, Verdicts done);
    void undoShowOnce(const Pair &pair);
    void rebuildFrom(const QList<Found> &found);
    void writeDecided();

    QList<Pair> m_pairs;
    Shown m_shown;
    QHash<QString, QString> m_verdicts;
    QHash<QString, QString> m_decided;
    bool m_asking = false;
    OccurrenceList m_lastItems;
    // The rules' findings in `m_lastItems`: a rebuild works from them rather than running the rules
    // again on the main thread.
    QList<Found> m_found;
    qsizetype m_compared = 0;
    // The day the requests were counted for, and how many were sent on it.
    QDate m_askDay;
    int m_asksOnDay = 0;
    quint64 m_scanGeneration = 0;
    // The list and day of the last background scan.
    OccurrenceList m_backgroundList;
    QDateTime m_backgroundFrom;
};

} // namespace tessel::calendar
