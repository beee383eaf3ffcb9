#pragma once

#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace tessel::calendar {

// What assistive technology reads of a widget that paints its own buttons (the compact month, the
// year view's months, the month board): one element per painted button, with its name, role, frame
// and press action, and named actions on the widget itself. A widget inherits this and answers from
// its current picture; `install` lets the accessibility bridge find it. Main thread.
class PaintedCells
{
public:
    struct Cell
    {
        QRect rect; // in the widget's coordinates
        QString name;
        QAccessible::Role role = QAccessible::Button;
        bool disabled = false;
        bool header = false; // read as a heading
        std::function<void()> press;
    };

    virtual ~PaintedCells() = default;
    // The elements in reading order; what is hidden from accessibility is left out.
    [[nodiscard]] virtual QList<Cell> accessibleCells() const = 0;
    // Named actions on the widget ("Next month").
    [[nodiscard]] virtual QStringList accessibleActions() const { return {}; }
    virtual void doAccessibleAction(const QString &name) { Q_UNUSED(name); }

    // Registers the bridge's factory (once per process).
    static void install();
    // Tells the bridge that `widget`'s elements changed.
    static void changed(QWidget *widget);
};

} // namespace tessel::calendar
