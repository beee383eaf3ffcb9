#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace tessel::calendar {

// One invitation as the product's web service lists it for the signed-in account. A plain value,
// identified by `id`; any thread.
struct Invite
{
    static constexpr int shareTitleUnits = 120;

    QString id;
    QString calendarId;
    QString title;
    QDateTime start;
    bool allDay = false;
    QString place;       // empty when none
    bool series = false; // one of a repeating series
    bool reply = false;  // can be answered from here; otherwise listed and counted only
    std::optional<QUrl> link;

    // The store's key: "<calendarId>|<id>", no escaping.
    [[nodiscard]] QString key() const;
    // The share key of this invitation's title and start.
    [[nodiscard]] QString share() const;

    // The key that lets an invitation and a calendar event standing for the same meeting meet:
    // "t:" + the title lower-cased with its white space folded to single spaces and cut to its first
    // 120 UTF-16 units (a surrogate pair cut in half becomes U+FFFD), "|", and the start's minute
    // since 1970 (floored, so dates before 1970 are negative).
    [[nodiscard]] static QString share(const QString &title, const QDateTime &start);

    bool operator==(const Invite &) const = default;
};

} // namespace tessel::calendar
