/*
 * Keeps a role and a selected flag as dynamic properties on a widget, and has an accessibility
 * factory answer with an interface built from them. Both setters install the factory before they
 * write. The role is read once, when the interface is made, while the flag is read at each state
 * request and so may change later.
 */
#include "calendar/shell/AccessibleRole.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace tessel::calendar::AccessibleRole {

namespace {
constexpr const char *roleProperty = "tesselAccessibleRole";
constexpr const char *selectedProperty = "tesselAccessibleSelected";

class RoleAccessible : public QAccessibleWidget
{
public:
    RoleAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Without the flag the property is an invalid variant, which reads as false, and the
        // widget's ordinary state stands.
        if (widget()->property(selectedProperty).toBool()) {
            state.selectable = true;
            state.selected = true;
        }
        return state;
    }

    // A painted button keeps its press action.
    QStringList actionNames() const override
    {
        if (qobject_cast<QAbstractButton *>(widget())) return {pressAction()};
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        auto *button = qobject_cast<QAbstractButton *>(widget());
        // Goes through click(), so assistive technology triggers the same clicked signal as the
        // mouse.
        if (button && name == pressAction())
            button->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget) return nullptr;
    const QVariant role = widget->property(roleProperty);
    // Null means this factory has no answer, so widgets that were never given a role keep the
    // interface Qt would make for them.
    if (!role.isValid()) return nullptr;
    return new RoleAccessible(widget, QAccessible::Role(role.toInt()));
}

void installRoleFactory()
{
    // The static's initialiser runs on the first call alone, so the setters can call this freely.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
} // namespace

void set(QWidget *widget, QAccessible::Role role)
{
    installRoleFactory();
    widget->setProperty(roleProperty, int(role));
}

void setSelected(QWidget *widget, bool selected)
{
    installRoleFactory();
    // The factory passes over widgets without a role, so the flag would go unread; a role set
    // earlier is left as it is.
    if (!widget->property(roleProperty).isValid())
        widget->setProperty(roleProperty, int(qobject_cast<QAbstractButton *>(widget) ? QAccessible::Button
                                                                                      : QAccessible::Client));
    widget->setProperty(selectedProperty, selected);
}

QAccessible::Role role(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->role() : QAccessible::NoRole;
}

bool selected(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face && face->state().selected;
}

} // namespace tessel::calendar::AccessibleRole
