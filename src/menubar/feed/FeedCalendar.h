#pragma once

#include <QMetaType>
#include <QString>

namespace tessel::menubar {

// One of the account's calendars as the feed lists it (enabled ones only, in the server's order). A plain
// value made by `FeedDecoder` from an events answer's state and by the demo data; copied freely.
struct FeedCalendar
{
    QString id;
    QString name;
    QString color; // may be empty
    bool operator==(const FeedCalendar &) const = default;
};

} // namespace tessel::menubar

Q_DECLARE_METATYPE(tessel::menubar::FeedCalendar)
