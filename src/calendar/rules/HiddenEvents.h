#pragma once

#include "calendar/model/Occurrence.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace tessel::calendar {

// Single events the user hid, kept in the user defaults as event id → title ("hidden.events", or
// "hidden.events.qa" while the fixture calendar is on). `drop` also removes working-location
// markers unless the user shows them. Stateless apart from the defaults; any thread.
class HiddenEvents
{
public:
    [[nodiscard]] static QString key();
    [[nodiscard]] static QHash<QString, QString> all();
    static void hide(const QString &eventID, const QString &title);
    static void show(const QString &eventID);
    // The occurrences that stay; `hidden`, when given, stands in for the stored record.
    [[nodiscard]] static QList<Occurrence> drop(const QList<Occurrence> &occurrences,
                                                const std::optional<QSet<QString>> &hidden = std::nullopt);

    // What `drop` keeps, read from the defaults once for a whole list.
    struct Filter
    {
        QSet<QString> ids;
        bool showMarkers = true;
        [[nodiscard]] bool keepsAll() const { return ids.isEmpty() && showMarkers; }
        [[nodiscard]] bool keeps(const Occurrence &occurrence) const;
    };
    [[nodiscard]] static Filter filter(const std::optional<QSet<QString>> &hidden = std::nullopt);
};

} // namespace tessel::calendar
