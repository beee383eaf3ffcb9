#pragma once

#include <QRect>
#include <QString>

namespace tessel::menubar {

// A display as the alert windows see it: a plain value read from Qt's screens (or a test's list) at each
// presentation, copied freely. Main thread.
struct AlertScreen
{
    QString name;
    QRect geometry;  // the whole display
    QRect available; // without panels and docks
    bool primary = false;
    bool operator==(const AlertScreen &) const = default;
};

} // namespace tessel::menubar
