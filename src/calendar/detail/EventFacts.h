#pragma once

#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/store/CloudFill.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessel::calendar {

// An occurrence as a short list of labelled facts for its card: when, how it repeats, its alerts,
// how it shows in free/busy, its privacy, its invitees and the site of its link. The calendar event
// behind it wins where both it and the account feed's row can say something; the row fills in where
// the event is absent or silent. Pure apart from reading the event kind; main thread.
class EventFacts
{
public:
    // One fact; a list never holds two facts of one label.
    struct Fact
    {
        QString label; // "starts", "alert 2", ...
        QString value;
        [[nodiscard]] const QString &id() const { return label; }
        friend bool operator==(const Fact &, const Fact &) = default;
    };

    [[nodiscard]] static QList<Fact> facts(const Occurrence &occurrence,
                                           const std::optional<EventRecord> &event,
                                           const std::optional<CloudFill::Row> &cloud);
    // "Every 2 weeks, until Tuesday, March 31, 2026", "Repeats", or none.
    [[nodiscard]] static std::optional<QString> repeatText(const std::optional<EventRecord> &event,
                                                           const std::optional<CloudFill::Row> &cloud);
    // The alerts, earliest first, then those at fixed moments in the event's order.
    [[nodiscard]] static QStringList alertTexts(const std::optional<EventRecord> &event,
                                                const std::optional<CloudFill::Row> &cloud);
    // An alert `minutes` before the start (negative: after it) in words.
    [[nodiscard]] static QString minutesText(qint64 minutes);
    // "Busy", "Free", "Tentative" or "Out of office".
    [[nodiscard]] static QString showAs(const std::optional<EventRecord> &event,
                                        const std::optional<CloudFill::Row> &cloud);
    // "5 invited: 3 going, 2 no reply", "3 invited, you're going", or none.
    [[nodiscard]] static std::optional<QString> invitees(const Occurrence &occurrence,
                                                         const std::optional<EventRecord> &event,
                                                         const std::optional<CloudFill::Row> &cloud);
};

} // namespace tessel::calendar
