#pragma once

#include "calendar/import/FantasticalImport.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace tessel::calendar {

// The reader of the other calendar application's preference list (binary or XML property list,
// through libplist, loaded at the first read): the calendar sets, the plain values and the default calendar's
// key. Pure; any thread.
class FantasticalPlist
{
public:
    struct Read
    {
        // Everything but the templates and the default calendar's name.
        FantasticalImport::Parsed parsed;
        // Calendar keys to names, from the sets (a later set wins a key).
        QHash<QString, QString> names;
        // "DefaultCalendarID" when it is a text.
        std::optional<QString> defaultKey;
    };

    // None when the bytes are not a property list or its top is not a dictionary.
    [[nodiscard]] static std::optional<Read> read(const QByteArray &bytes);
    // Why no property list can be read on this system (libplist could not be loaded); empty when it can.
    [[nodiscard]] static QString libraryError();
};

} // namespace tessel::calendar
