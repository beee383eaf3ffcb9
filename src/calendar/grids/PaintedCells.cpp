/*
 * Gives painted buttons an accessible tree although no widgets stand behind them. A factory
 * recognises a widget that also inherits `PaintedCells` and wraps it; the wrapper makes a child
 * interface for an index when one is first asked for and keeps its id. A child holds only the
 * widget and the index, and asks the owner for its cells again on each query, so names, frames and
 * states come from the current list and an index past its end reads as invalid.
 */
#include "calendar/grids/PaintedCells.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace tessel::calendar {

namespace {
// One painted element: read through its owner by index each time, so it follows the owner's picture.
class PaintedCellAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    PaintedCellAccessible(QWidget *widget, int index) : m_widget(widget), m_index(index) {}

    bool isValid() const override { return m_widget && m_index < cells().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // Asks for the widget's registered interface instead of keeping a pointer to it, so there is
    // no stale parent to hold.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_widget); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? cell().name : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_widget) return {};
        const QRect r = cell().rect;
        return QRect(m_widget->mapToGlobal(r.topLeft()), r.size());
    }
    // A header reads as a heading whatever role its cell names.
    QAccessible::Role role() const override { return cell().header ? QAccessible::Heading : cell().role; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.disabled = cell().disabled;
        if (!m_widget || !m_widget->isVisible()) s.invisible = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override
    {
        const Cell c = cell();
        return c.press && !c.disabled ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        const Cell c = cell();
        // Runs from the local copy of the cell, so the callable stays alive even if the press
        // makes the owner rebuild its cells. The action is checked again here, since the cell may
        // have become disabled after `actionNames` was read.
        if (name == pressAction() && c.press && !c.disabled) c.press();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    using Cell = PaintedCells::Cell;
    QList<Cell> cells() const
    {
        // A cross cast, because `PaintedCells` is not a QObject. A destroyed widget leaves the
        // guarded pointer null, the cast yields null, and the list comes back empty.
        const auto *owner = dynamic_cast<const PaintedCells *>(m_widget.data());
        return owner ? owner->accessibleCells() : QList<Cell>{};
    }
    // An index past the end yields a default cell, with an empty name and no press, so the queries
    // above need no bounds check of their own.
    Cell cell() const { return cells().value(m_index); }

    QPointer<QWidget> m_widget;
    int m_index = 0;
};

// The painting widget: its elements as children, its named actions as its own.
class PaintedWidgetAccessible : public QAccessibleWidget
{
public:
    explicit PaintedWidgetAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
    ~PaintedWidgetAccessible() override
    {
        // The children were registered here, so they are removed here too; otherwise they would
        // stay in the accessibility cache after the widget's interface is gone.
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(owner() ? owner()->accessibleCells().size() : 0); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        auto it = m_children.constFind(index);
        if (it != m_children.cend()) return QAccessible::accessibleInterface(*it);
        auto *made = new PaintedCellAccessible(widget(), index);
        // Registering hands the interface to the accessibility cache and returns the id by which
        // it is found again. Later calls for the same index return this same object, which
        // `indexOfChild` relies on to match by pointer.
        m_children.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = m_children.cbegin(); it != m_children.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!owner()) return nullptr;
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const QList<PaintedCells::Cell> cells = owner()->accessibleCells();
        // The first cell in reading order that holds the point wins where frames overlap.
        for (int i = 0; i < cells.size(); ++i)
            if (cells[i].rect.contains(local)) return child(i);
        return nullptr;
    }
    QStringList actionNames() const override
    {
        return owner() ? owner()->accessibleActions() : QStringList{};
    }
    void doAction(const QString &name) override
    {
        if (owner() && owner()->accessibleActions().contains(name)) owner()->doAccessibleAction(name);
    }

private:
    PaintedCells *owner() const { return dynamic_cast<PaintedCells *>(widget()); }
    // Mutable because `child` is const yet fills it on demand; maps a cell's index to its
    // registered id.
    mutable QHash<int, QAccessible::Id> m_children;
};

QAccessibleInterface *paintedCellsFactory(const QString &, QObject *object)
{
    // A null result tells Qt that this factory does not serve the object, so it can try others.
    if (!object || !object->isWidgetType()) return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!dynamic_cast<PaintedCells *>(widget)) return nullptr;
    return new PaintedWidgetAccessible(widget);
}
} // namespace

void PaintedCells::install()
{
    // The static's initialiser runs once, so each widget's constructor may call this without
    // adding the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(paintedCellsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void PaintedCells::changed(QWidget *widget)
{
    // With no assistive technology listening, the event is skipped altogether.
    if (!widget || !QAccessible::isActive()) return;
    QAccessibleEvent event(widget, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace tessel::calendar
