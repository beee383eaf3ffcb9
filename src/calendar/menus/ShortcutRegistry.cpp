/*
 * Keeps one window's table of key claims, each backed by a QShortcut. A new claim passes the
 * reserved and holder checks, is stored, and is then enabled or disabled by follow and
 * coverChanged, which apply the same test: the owner is visible and no layer covers it. Owners'
 * show and hide events reach follow through the event filter, while layers report through
 * coverChanged. Claims end in release, or in drop when the owner is destroyed.
 */
#include "calendar/menus/ShortcutRegistry.h"

#include "kits/diagnostics/Diag.h"

#include <QAction>
#include <QEvent>
#include <QShortcut>
#include <QWidget>

namespace tessel::calendar {

ShortcutRegistry::ShortcutRegistry(QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("ShortcutRegistry"));
}

ShortcutRegistry &ShortcutRegistry::of(QWidget *widget)
{
    QWidget *window = widget->window();
    // Direct children only, so the registry of a dialog parented to this window is not mistaken
    // for the window's own. The name must match the one set in the constructor.
    if (auto *found = window->findChild<ShortcutRegistry *>(QStringLiteral("ShortcutRegistry"),
                                                            Qt::FindDirectChildrenOnly))
        return *found;
    return *new ShortcutRegistry(window);
}

bool ShortcutRegistry::reserved(const QKeySequence &keys)
{
    return keys == QKeySequence(Qt::CTRL | Qt::Key_W) || keys == QKeySequence(Qt::CTRL | Qt::Key_Q);
}

bool ShortcutRegistry::claim(const QKeySequence &keys, QWidget *owner, std::function<void()> action)
{
    if (keys.isEmpty() || !owner) return false;
    const QString text = keys.toString(QKeySequence::PortableText);
    if (reserved(keys)) {
        Diag::note(QStringLiteral("shortcut: %1 stays with the window commands").arg(text));
        return false;
    }
    // A repeated claim by the same owner is refused too, but without a note.
    if (QWidget *other = holder(keys)) {
        if (other != owner)
            Diag::note(
                QStringLiteral("shortcut: %1 is already claimed by %2, a second claim by %3 is refused")
                    .arg(text, QString::fromLatin1(other->metaObject()->className()),
                         QString::fromLatin1(owner->metaObject()->className())));
        return false;
    }
    // The window is the parent, not the owner, so release and drop must delete the shortcut
    // themselves.
    auto *shortcut = new QShortcut(keys, m_window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [action = std::move(action)] {
        if (action) action();
    });
    // Stored before follow runs, because follow sets the enabled state by walking m_claims.
    m_claims.append({keys, owner, shortcut});
    owner->installEventFilter(this);
    // An owner with several claims still gets one connection. UniqueConnection needs a member
    // function here; it does not work with a lambda.
    connect(owner, &QObject::destroyed, this, &ShortcutRegistry::drop, Qt::UniqueConnection);
    follow(owner);
    return true;
}

bool ShortcutRegistry::claim(QAction *action, QWidget *owner)
{
    if (!action) return false;
    const QKeySequence keys = action->shortcut();
    // The action's own binding is narrowed only after the claim succeeds, so a refusal leaves it
    // as it was. The enabled state is read at each key press.
    if (!claim(keys, owner, [action = QPointer<QAction>(action)] {
            if (action && action->isEnabled()) action->trigger();
        }))
        return false;
    // The label stays in the menu; the key itself now goes through this registry.
    action->setShortcutContext(Qt::WidgetShortcut);
    return true;
}

void ShortcutRegistry::release(QWidget *owner)
{
    // Walks backwards so that removeAt does not shift entries still to be visited.
    for (qsizetype i = m_claims.size() - 1; i >= 0; --i) {
        if (m_claims[i].owner != owner) continue;
        delete m_claims[i].shortcut;
        m_claims.removeAt(i);
    }
    if (owner) owner->removeEventFilter(this);
}

void ShortcutRegistry::drop(QObject *owner)
{
    for (qsizetype i = m_claims.size() - 1; i >= 0; --i) {
        // The QPointer may already read null when destroyed arrives, so claims without an owner
        // are dropped along with those that still name this one.
        if (m_claims[i].owner && m_claims[i].owner != owner) continue;
        delete m_claims[i].shortcut;
        m_claims.removeAt(i);
    }
}

QWidget *ShortcutRegistry::holder(const QKeySequence &keys) const
{
    for (const Claim &c : m_claims)
        if (c.keys == keys && c.owner) return c.owner;
    return nullptr;
}

bool ShortcutRegistry::live(const QKeySequence &keys) const
{
    // Reads the shortcut's enabled flag, so a visible but covered owner counts as not live.
    for (const Claim &c : m_claims)
        if (c.keys == keys && c.owner) return c.shortcut->isEnabled();
    return false;
}

void ShortcutRegistry::addCover(QObject *layer, std::function<bool(const QWidget *owner)> covers)
{
    if (!layer || !covers) return;
    // Adding a layer again replaces its predicate instead of stacking a second one.
    removeCover(layer);
    m_covers.append({layer, std::move(covers)});
    connect(layer, &QObject::destroyed, this, [this, layer] { removeCover(layer); });
    coverChanged();
}

void ShortcutRegistry::removeCover(QObject *layer)
{
    const qsizetype before = m_covers.size();
    m_covers.removeIf([layer](const Cover &c) { return c.layer == layer; });
    if (m_covers.size() != before) coverChanged();
}

void ShortcutRegistry::coverChanged()
{
    for (Claim &c : m_claims)
        if (c.owner) c.shortcut->setEnabled(c.owner->isVisible() && !covered(c.owner));
}

bool ShortcutRegistry::covered(const QWidget *owner) const
{
    for (const Cover &c : m_covers)
        if (c.covers(owner)) return true;
    return false;
}

void ShortcutRegistry::follow(QWidget *owner)
{
    for (Claim &c : m_claims)
        if (c.owner == owner) c.shortcut->setEnabled(owner->isVisible() && !covered(owner));
}

bool ShortcutRegistry::eventFilter(QObject *watched, QEvent *event)
{
    // Qt also sends these to an owner when an ancestor is shown or hidden, so its claims follow
    // the whole page.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        if (auto *w = qobject_cast<QWidget *>(watched)) follow(w);
    }
    return false;
}

} // namespace tessel::calendar
