#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace tessel::calendar {

// One meeting notification the alert planner decided on: which meeting (its alert key, "<event
// id>|<start text>"), when it fires (the start less the lead), whether the rules give it the full
// level, its join link and the time span to show. Plain value; `share` is the rules' share key, which
// the router marks as handled.
struct AlertPlanItem
{
    static constexpr const char *testKeyPrefix = "test|";
    static constexpr const char *idPrefix = "tc.alert.";
    static constexpr const char *testIdPrefix = "tc.alert.test.";

    QString key;
    QString title;
    QDateTime start;
    QDateTime fire;
    bool full = false;
    std::optional<QString> joinURL;
    std::optional<QString> joinName;
    QString span;
    QString share;

    // The same key and fire time (to the second since 2001) always give the same identifier: the
    // first 16 bytes of the SHA-256 of "<key>@<seconds>", marked as a version 5 UUID.
    [[nodiscard]] QUuid stableID() const;
    // "tc.alert." (or "tc.alert.test." for a key beginning "test|") and `stableID` in upper case.
    [[nodiscard]] QString notificationID() const;

    bool operator==(const AlertPlanItem &) const = default;
};

// Whole seconds from 2001-01-01 00:00 UTC to `when`, the fraction cut off toward zero.
[[nodiscard]] qint64 secondsSince2001(const QDateTime &when);

} // namespace tessel::calendar
