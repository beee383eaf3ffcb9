#pragma once

#include <QString>

namespace tessel {

// A meeting join link: the address and the meeting service's display name.
struct JoinLink
{
    QString url;
    QString name;
    bool operator==(const JoinLink &) const = default;
};

} // namespace tessel
