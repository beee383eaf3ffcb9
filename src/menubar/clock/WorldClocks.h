#pragma once

#include "menubar/clock/WorldClock.h"

#include <QList>

namespace tessel {
class Defaults;
}

namespace tessel::menubar {

// The list of world clocks the panel shows: this application's own list under "menubar.worldClocks",
// else Brimwell's (used, never saved), else six built-in cities. Read afresh at every call.
class WorldClocks
{
public:
    static constexpr const char *key = "menubar.worldClocks";

    [[nodiscard]] static QList<WorldClock> tamselDefault();
    [[nodiscard]] static QList<WorldClock> load(Defaults &defaults);
    [[nodiscard]] static QList<WorldClock> load();
    // The clocks of a stored value: an array of text-to-text dictionaries, or nothing at all; entries
    // without a city, a timezone, or with an unknown zone are dropped.
    [[nodiscard]] static QList<WorldClock> parse(const QVariant &value);
};

} // namespace tessel::menubar
