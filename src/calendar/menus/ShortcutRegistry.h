#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QShortcut;
class QWidget;

namespace tessel::calendar {

// The one place a window's keyboard shortcuts are bound. Qt fires neither of two live shortcuts on
// one key, so each key sequence has at most one claim per window: a second claim of a held sequence
// is refused and noted in the diagnostics log. A claim fires only while its owner widget is visible
// and no layer of the window (its sheets) covers the owner, and ends when the owner goes. Ctrl+W and
// Ctrl+Q are never claimed: the window commands act on presses no shortcut took. One registry per
// top-level window, a child of it; main thread.
class ShortcutRegistry : public QObject
{
    Q_OBJECT
public:
    // The registry of `widget`'s window, made on first use.
    static ShortcutRegistry &of(QWidget *widget);
    // True for the sequences the window commands keep (Ctrl+W, Ctrl+Q).
    [[nodiscard]] static bool reserved(const QKeySequence &keys);

    // Binds `keys` to `action` while `owner` is visible; answers false (and notes why) when the
    // sequence is reserved, empty or already held by a claim in this window.
    bool claim(const QKeySequence &keys, QWidget *owner, std::function<void()> action);
    // Claims a menu action's shortcut for `owner`: the key then triggers the action through this
    // registry, and the action's own binding stays only inside its menu.
    bool claim(QAction *action, QWidget *owner);
    // Ends every claim of `owner`.
    void release(QWidget *owner);

    // A layer that lies over part of the window: while `covers(owner)` holds, the claims of that owner
    // rest. The layer calls `coverChanged` whenever what it covers changes, and `removeCover` before
    // it goes.
    void addCover(QObject *layer, std::function<bool(const QWidget *owner)> covers);
    void removeCover(QObject *layer);
    void coverChanged();

    // The owner holding `keys`, or null.
    [[nodiscard]] QWidget *holder(const QKeySequence &keys) const;
    // True when `keys` is held and its owner is visible.
    [[nodiscard]] bool live(const QKeySequence &keys) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ShortcutRegistry(QWidget *window);
    struct Claim
    {
        QKeySequence keys;
        QPointer<QWidget> owner;
        QShortcut *shortcut = nullptr;
    };
    struct Cover
    {
        QObject *layer = nullptr;
        std::function<bool(const QWidget *owner)> covers;
    };
    void follow(QWidget *owner);
    void drop(QObject *owner);
    [[nodiscard]] bool covered(const QWidget *owner) const;

    QWidget *m_window;
    QList<Claim> m_claims;
    QList<Cover> m_covers;
};

} // namespace tessel::calendar
