#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tessel::calendar {

// The walkthrough's anchors as the home view collects them: every widget marked with `tourAnchor`
// carries its names, and `collect` walks a widget tree and keeps, for each name, the last visible
// carrier in tree order (a later mark of the name replaces an earlier one, as marks merge). A hidden
// or deleted widget is absent. Main thread.
class TourAnchorKey
{
public:
    using Value = QHash<QString, QPointer<QWidget>>;

    // Adds `name` to the names `widget` carries.
    static void mark(QWidget *widget, const QString &name);
    [[nodiscard]] static QStringList names(const QWidget *widget);
    // The anchors on screen inside `root` (itself included).
    [[nodiscard]] static Value collect(QWidget *root);
    // Merges `next` into `value`: where both hold a name, `next`'s widget stays.
    static void reduce(Value &value, const Value &next);
};

} // namespace tessel::calendar
