#pragma once

#include "calendar/model/CalendarRef.h"
#include "calendar/model/Occurrence.h"
#include "calendar/model/OccurrenceList.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace tessel::calendar {

class CloudFillMerge;

// The account feed's events standing in for calendars that lag behind the account. The feed hands
// its event rows over (`set`); every load of the calendar store hands its fetched occurrences to
// `merge`, which replaces each shown calendar that misses feed events by the feed's version of
// that calendar, and keeps per account the events the computer lacks (`pending`) and the accounts
// that have lagged for 900 seconds (`behind`). The matching itself is `CloudFillMerge`'s; this face
// holds the rows, publishes what a merge found and looks again when an account may have fallen
// behind. One shared instance, on the main thread, for the life of the process; the parsing rules
// are pure statics usable anywhere.
class CloudFill : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 generation READ generation NOTIFY generationChanged)
    Q_PROPERTY(QList<tessel::calendar::CloudFill::Row> rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QList<tessel::calendar::CloudFill::AccountCount> behind READ behind NOTIFY behindChanged)
    Q_PROPERTY(QList<tessel::calendar::CloudFill::AccountCount> pending READ pending NOTIFY pendingChanged)

public:
    // Who or what created an event.
    struct Source
    {
        QString by;
        std::optional<QDateTime> at;
        std::optional<QUrl> from;
        std::optional<QString> fromText;
        std::optional<QString> org;
        std::optional<QString> why;

        // The source object of a row, or none without a usable "by".
        [[nodiscard]] static std::optional<Source> parse(const QJsonValue &value);
        // The display label of a creator identifier.
        [[nodiscard]] static QString friendly(const QString &creator);
        // Created by an automation rather than a person: the label names one ("sync", "brief", ...)
        // or holds "ai" or "bot" as a word of its own.
        [[nodiscard]] bool isAutomated() const;
        friend bool operator==(const Source &, const Source &) = default;
    };

    // One event row of the account feed.
    struct Row
    {
        QString id;
        QString title;
        QDateTime start;
        QDateTime end;
        bool allDay = false;
        QString calendarId;
        QString calendarName;
        std::optional<QString> location;
        std::optional<Source> source;
        std::optional<QString> organizer;
        std::optional<QString> notes;
        QStringList attendees;
        std::optional<QUrl> meetLink;
        std::optional<QUrl> htmlLink;
        std::optional<QList<qint64>> reminders;
        bool transparent = false;
        bool isPrivate = false;
        QString selfResponse;
        bool repeats = false;
        friend bool operator==(const Row &, const Row &) = default;
    };

    // One account and its number of events.
    struct AccountCount
    {
        QString account;
        qint64 count = 0;
        friend bool operator==(const AccountCount &, const AccountCount &) = default;
    };
    using AccountList = QList<AccountCount>;
    using Range = std::pair<QDateTime, QDateTime>;

    static constexpr double behindAfterSeconds = 900;
    static constexpr int recheckMs = 905 * 1000;

    [[nodiscard]] static CloudFill &shared();

    // Parsing of the feed's JSON; bad input gives none or drops the row.
    [[nodiscard]] static QList<Row> rows(const QList<QJsonObject> &objects);
    [[nodiscard]] static std::optional<Row> row(const QJsonObject &object);
    [[nodiscard]] static std::optional<QDateTime> date(const QJsonValue &value);
    [[nodiscard]] static std::optional<QUrl> link(const QJsonValue &value);
    [[nodiscard]] static std::optional<QList<qint64>> reminders(const QJsonValue &value);

    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    [[nodiscard]] std::optional<Range> range() const { return m_range; }
    [[nodiscard]] qint64 generation() const { return m_generation; }
    [[nodiscard]] AccountList behind() const { return m_behind; }
    [[nodiscard]] AccountList pending() const { return m_pending; }

    // Replaces the rows and their window; raises `generation` unless both are unchanged.
    void set(const QList<Row> &rows, const QDateTime &from, const QDateTime &to);
    // A test override: while set, every merge publishes exactly this list as `behind`.
    void setFixtureBehind(const std::optional<AccountList> &accounts);
    [[nodiscard]] std::optional<AccountList> fixtureBehind() const { return m_fixtureBehind; }
    // The occurrences to publish for one load. `unfiltered`, when given, is the fetch before hidden
    // events, working-location markers and identical copies were dropped: rows are matched against
    // it, so a row of a dropped local event neither makes its calendar lag nor comes back.
    // Without rows to put in, `occurrences` itself comes back.
    [[nodiscard]] OccurrenceList merge(const OccurrenceList &occurrences, const QList<CalendarRef> &calendars,
                                       const QSet<QString> &shown, const QDateTime &from, const QDateTime &to,
                                       const QDateTime &now,
                                       const std::optional<OccurrenceList> &unfiltered = std::nullopt);
    // The row that stands for an event: same words of the title, start less than 60 s away.
    [[nodiscard]] std::optional<Row> origin(const QString &title, const QDateTime &start) const;

    // The local calendar that holds a row's event.
    [[nodiscard]] static std::optional<CalendarRef> calendar(const Row &row,
                                                             const QList<CalendarRef> &calendars);
    // The occurrence that shows a row on a calendar.
    [[nodiscard]] static Occurrence occurrence(const Row &row, const CalendarRef &calendar);

    // The user's full name (the GECOS field); tests put their own.
    [[nodiscard]] static QString fullUserName();
    static void setFullUserNameForTesting(const std::optional<QString> &name);
    // "-fixtureCloudBehind" among the launch arguments; tests turn it without relaunching.
    [[nodiscard]] static bool fixtureCloudBehind();
    static void overrideFixtureCloudBehind(std::optional<bool> on);
    // Tests shorten the recheck.
    void setRecheckMs(int ms) { m_recheckMs = ms; }
    [[nodiscard]] bool recheckArmed() const { return m_recheckArmed; }

    explicit CloudFill(QObject *parent = nullptr);
    ~CloudFill() override;

signals:
    void rowsChanged();
    void rangeChanged();
    void generationChanged();
    void behindChanged();
    void pendingChanged();

private:
    void bumpGeneration();
    void assignBehind(const AccountList &accounts);
    void assignPending(const AccountList &accounts);

    QList<Row> m_rows;
    std::optional<Range> m_range;
    qint64 m_generation = 0;
    AccountList m_behind;
    std::unique_ptr<CloudFillMerge> m_merge;
    AccountList m_pending;
    bool m_recheckArmed = false;
    std::optional<AccountList> m_fixtureBehind;
    int m_recheckMs = recheckMs;
};

} // namespace tessel::calendar
