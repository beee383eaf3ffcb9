/*
 * Gives the grid's widgets their roles for assistive technology and lets a whole subtree be
 * reported invisible while it stays on screen. `install` registers a factory with Qt, which
 * answers for the listed classes with an interface of its own. Each time that interface is asked
 * for its state, it calls `hidden`, which looks for the mark `setHidden` leaves as a dynamic
 * property.
 */
#include "calendar/grids/GridAccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace tessel::calendar::GridAccessible {

namespace {
constexpr const char *gridHiddenProperty = "tesselAccessibilityHidden";

// A widget of the grid as assistive technology reads it: as Qt reads any widget, but invisible while
// it or a parent is marked hidden.
class GridAccessibleWidget : public QAccessibleWidget
{
public:
    GridAccessibleWidget(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (GridAccessible::hidden(widget())) {
            s.invisible = true;
            // Only the reported state changes; the widget's real focus policy stays as it is.
            s.focusable = false;
        }
        return s;
    }
};

QAccessibleInterface *gridAccessibleFactory(const QString &className, QObject *object)
{
    // Matched against the full meta-object name, namespace included, so renaming or moving one of
    // these classes needs the same change here; an unlisted name yields null, which leaves the
    // choice of interface to Qt.
    static const QStringList gridClasses = {
        QStringLiteral("tessel::calendar::DayColumn"),     QStringLiteral("tessel::calendar::EventBlock"),
        QStringLiteral("tessel::calendar::DayHeaderCell"), QStringLiteral("tessel::calendar::AllDayBar"),
        QStringLiteral("tessel::calendar::HeaderWeather"), QStringLiteral("tessel::calendar::DayOverflow")};
    if (!object || !object->isWidgetType() || !gridClasses.contains(className)) return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Holds for the blocks, the all-day bars and the weather; the three suffixes below override
    // it.
    QAccessible::Role role = QAccessible::Button;
    if (className.endsWith(QLatin1String("DayColumn"))) role = QAccessible::Column;
    if (className.endsWith(QLatin1String("DayHeaderCell"))) role = QAccessible::ColumnHeader;
    if (className.endsWith(QLatin1String("DayOverflow"))) role = QAccessible::ButtonMenu;
    return new GridAccessibleWidget(widget, role);
}
} // namespace

void setHidden(QWidget *widget, bool hidden)
{
    if (widget) widget->setProperty(gridHiddenProperty, hidden);
}

bool hidden(const QWidget *widget)
{
    // One marked ancestor is enough, so a child set to false under a marked parent still counts as
    // hidden.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->property(gridHiddenProperty).toBool()) return true;
    return false;
}

void install()
{
    // A function-local static is initialised once, so repeated calls don't register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(gridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tessel::calendar::GridAccessible
