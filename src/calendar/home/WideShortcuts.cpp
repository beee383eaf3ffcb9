/*
 * Binds the wide layout's keys to actions on the shared HomeState. The constructor makes the
 * claims once, in the registry found from the owner widget. Claims for the arrow keys pass through
 * one helper, which checks at each press whether the typed entry is open; the other keys act
 * regardless of it.
 */
#include "calendar/home/WideShortcuts.h"

#include "calendar/home/HomeMenus.h"
#include "calendar/home/HomeState.h"
#include "calendar/menus/ShortcutRegistry.h"
#include "calendar/store/CalendarStore.h"

#include <QKeySequence>
#include <QWidget>

namespace tessel::calendar {

WideShortcuts::WideShortcuts(HomeState &state, QWidget *owner)
    : QObject(owner), m_state(state), m_owner(owner)
{
    ShortcutRegistry &registry = ShortcutRegistry::of(owner);
    // The handlers copy this pointer and not `this`, so the state has to outlive the claims.
    HomeState *s = &m_state;
    registry.claim(QKeySequence(Qt::CTRL | Qt::Key_N), owner, [s] { s->openEntry(); });
    registry.claim(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), owner, [s] {
        // Worked out before the call, since it is the new value: hiding also closes the entry,
        // showing leaves it as it is.
        const bool shown = !s->sidebarShown();
        s->setSidebarShown(shown);
        if (!shown) s->setEntryOpen(false);
    });
    registry.claim(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), owner, [s] {
        s->store().readAccess();
        s->store().reload(true);
    });
    arrow(QKeySequence(Qt::CTRL | Qt::Key_Left), [](HomeState &h) { h.shift(-1); });
    arrow(QKeySequence(Qt::CTRL | Qt::Key_Right), [](HomeState &h) { h.shift(1); });
    arrow(QKeySequence(Qt::Key_Left), [](HomeState &h) { h.shift(-1); });
    arrow(QKeySequence(Qt::Key_Right), [](HomeState &h) { h.shift(1); });
    arrow(QKeySequence(Qt::SHIFT | Qt::Key_Left), [](HomeState &h) { h.stepDays(-1); });
    arrow(QKeySequence(Qt::SHIFT | Qt::Key_Right), [](HomeState &h) { h.stepDays(1); });
    arrow(QKeySequence(Qt::SHIFT | Qt::Key_Up), [](HomeState &h) { h.stepDays(-7); });
    arrow(QKeySequence(Qt::SHIFT | Qt::Key_Down), [](HomeState &h) { h.stepDays(7); });
    registry.claim(QKeySequence(Qt::ALT | Qt::Key_1), owner,
                   [s] { CalendarSets::apply(nullptr, s->store()); });
    // Alt+2 … Alt+9 reach whichever saved set holds that place when the key is pressed.
    for (int i = 0; i < 8; ++i)
        registry.claim(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_2 + i)), owner,
                       [s, i] { HomeMenus(*s).applySet(i); });
}

// `step` is a plain function pointer, so the lambdas handed in can capture nothing and get the
// state as their argument.
void WideShortcuts::arrow(const QKeySequence &keys, void (*step)(HomeState &))
{
    HomeState *s = &m_state;
    ShortcutRegistry::of(m_owner).claim(keys, m_owner, [s, step] {
        // The arrows belong to the typed entry while it is open.
        if (!s->entryOpen()) step(*s);
    });
}

} // namespace tessel::calendar
