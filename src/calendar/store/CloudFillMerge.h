#pragma once

#include "calendar/store/CloudFill.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tessel::calendar {

// The matching of the account feed's rows against one load of the calendar store: which shown
// calendars miss feed events, how many each account misses, which accounts have lagged long enough to
// count as behind, and the list to publish with the feed's version of each lagging calendar. It keeps
// when each account was first seen lagging between loads. Owned by `CloudFill`, which publishes the
// outcome and arms the recheck; main thread, like its owner. The matching rules are pure statics
// usable anywhere.
class CloudFillMerge
{
public:
    struct Outcome
    {
        // False when the load's window and the rows' window do not meet: nothing lags, nothing is
        // pending, and the occurrences stand as they came.
        bool windowsMeet = true;
        QList<Occurrence> occurrences;
        CloudFill::AccountList pending;
        CloudFill::AccountList behind;
        // An account started lagging in this load, so its owner should look again once it may be
        // behind.
        bool newAccount = false;
    };

    // One load's merge of `rows`, whose window is `range`. `unfiltered` as in `CloudFill::merge`.
    [[nodiscard]] Outcome run(const QList<CloudFill::Row> &rows, const CloudFill::Range &range,
                              const QList<Occurrence> &occurrences, const QList<CalendarRef> &calendars,
                              const QSet<QString> &shown, const QDateTime &from, const QDateTime &to,
                              const QDateTime &now, const std::optional<QList<Occurrence>> &unfiltered);

    [[nodiscard]] static std::optional<CalendarRef> calendar(const CloudFill::Row &row,
                                                             const QList<CalendarRef> &calendars);
    [[nodiscard]] static Occurrence occurrence(const CloudFill::Row &row, const CalendarRef &calendar);

    [[nodiscard]] static QString fullUserName();
    static void setFullUserNameForTesting(const std::optional<QString> &name);
    [[nodiscard]] static bool fixtureCloudBehind();
    static void overrideFixtureCloudBehind(std::optional<bool> on);

private:
    QHash<QString, QDateTime> m_firstSeenBehind;
};

} // namespace tessel::calendar
