#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessel::calendar {

// One card of the review walkthrough: the change it presents, the control it rings (by anchor name;
// none for a card about the whole window), and whether the change is new in this build. Value type;
// the fifteen cards are fixed at build time.
struct TourStep
{
    QString id;
    std::optional<QString> anchor;
    QString title;
    QString youSaid;
    QString changed;
    QString tryIt;
    bool isNew = false;
    bool operator==(const TourStep &) const = default;

    // The fifteen cards in walkthrough order.
    [[nodiscard]] static const QList<TourStep> &all();
};

} // namespace tessel::calendar
