#pragma once

#include <QString>

namespace tessel::calendar {

// A connected calendar account that the web service says needs signing in again, named as the service
// names it. A plain value, identified by `account`.
struct SyncProblem
{
    QString account;
    bool operator==(const SyncProblem &) const = default;
};

} // namespace tessel::calendar
