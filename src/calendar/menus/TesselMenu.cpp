/*
 * Makes a label act as a button for a popup panel and binds the keyed rows as window shortcuts.
 * Clicks, opening keys, the list's close callback and the popup's dismissal all meet in setOpen,
 * which builds a new list and popover for each opening and drops them on closing. Shortcuts are
 * separate from that: claimShortcuts registers them when the widget is shown, and m_claimedIn
 * remembers the window they were claimed in.
 */
#include "calendar/menus/TesselMenu.h"

#include "calendar/menus/CMList.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/menus/ShortcutRegistry.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tessel::calendar {

namespace {
// A press on the label that itself dismissed the open panel must not open it again.
constexpr qint64 menuReopenGuardMillis = 250;
} // namespace

TesselMenu::TesselMenu(const QList<CMItem::Section> &sections, QWidget *label, int width,
                       const std::optional<QString> &qaID, QWidget *parent)
    : QWidget(parent), m_sections(sections), m_label(label), m_width(width), m_qaID(qaID)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (label) {
        // Presses on the label then reach this widget, which does the click handling.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    setCursor(Qt::PointingHandCursor);
}

TesselMenu::~TesselMenu()
{
    // Goes while the menu's members still exist, instead of waiting for the base class to delete
    // its children.
    delete m_popover.data();
}

void TesselMenu::setSections(const QList<CMItem::Section> &sections)
{
    m_sections = sections;
    // Null means nothing has been claimed yet; the first show will do it.
    if (!m_claimedIn) return;
    ShortcutRegistry::of(m_claimedIn).release(this);
    // claimShortcuts returns early for an unchanged window, so this reset is what lets it claim
    // the new rows.
    m_claimedIn = nullptr;
    if (isVisible()) claimShortcuts();
}

CMPopover *TesselMenu::popover() const
{
    return m_popover;
}

CMList *TesselMenu::list() const
{
    return m_popover ? qobject_cast<CMList *>(m_popover->content()) : nullptr;
}

void TesselMenu::setOpen(bool open)
{
    // Also ends re-entry, since m_open changes before any popup call below.
    if (m_open == open) return;
    m_open = open;
    if (open) {
        // The callback may outlive the menu, so it holds a guarded pointer.
        const QPointer<TesselMenu> self(this);
        auto *list = new CMList(m_sections, m_width, [self] {
            if (self) self->setOpen(false);
        });
        auto *popover = new CMPopover(list, this);
        m_popover = popover;
        connect(popover, &CMPopover::dismissed, this, [this, popover] {
            // Ignores a popover that is no longer the current one. The timer starts only here, for
            // a hide that setOpen did not cause.
            if (m_popover != popover) return;
            m_dismissedAt.start();
            setOpen(false);
        });
        popover->popUp(QRect(mapToGlobal(QPoint(0, 0)), size()), false);
    } else if (m_popover) {
        CMPopover *old = m_popover;
        // Cleared and disconnected before hide, which emits dismissed and would otherwise start
        // the reopen guard. Deletion is deferred because this can run inside the popover's own
        // signal.
        m_popover = nullptr;
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    emit openChanged(open);
}

void TesselMenu::setKeyboardReachable(bool on)
{
    // The policy doubles as the flag that event and keyPressEvent test.
    setFocusPolicy(on ? Qt::TabFocus : Qt::NoFocus);
}

namespace {
bool menuOpensOn(const QKeyEvent *key)
{
    // Return stays the view's default action, as it is beside a focused pop-up button.
    return key->modifiers() == Qt::NoModifier && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Down);
}
} // namespace

bool TesselMenu::event(QEvent *event)
{
    // A focused menu takes its opening keys before any window shortcut does.
    if (event->type() == QEvent::ShortcutOverride && focusPolicy() != Qt::NoFocus &&
        menuOpensOn(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary press, which
        // keyPressEvent then handles.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TesselMenu::keyPressEvent(QKeyEvent *event)
{
    if (focusPolicy() != Qt::NoFocus && menuOpensOn(event)) {
        setOpen(true);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TesselMenu::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_label) m_label->update();
}

void TesselMenu::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (m_label) m_label->update();
}

void TesselMenu::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button while the left one is held clears the flag and so cancels the click.
    m_pressed = event->button() == Qt::LeftButton;
}

void TesselMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) return;
    m_pressed = false;
    if (!rect().contains(event->position().toPoint())) return;
    // A release 120 ms after the dismissal leaves the menu closed; one after 400 ms opens it.
    if (!m_open && m_dismissedAt.isValid() && m_dismissedAt.elapsed() < menuReopenGuardMillis) return;
    setOpen(!m_open);
}

void TesselMenu::showEvent(QShowEvent *)
{
    claimShortcuts();
}

void TesselMenu::claimShortcuts()
{
    // Repeated shows in one window keep their claims; after a move to another window the old ones
    // are released first.
    if (m_claimedIn == window()) return;
    if (m_claimedIn) ShortcutRegistry::of(m_claimedIn).release(this);
    m_claimed.clear();
    m_claimedIn = window();
    ShortcutRegistry &registry = ShortcutRegistry::of(this);
    for (const CMItem::Section &section : m_sections) {
        for (const CMItem &row : section) {
            // A disabled row's shortcut is not live, whatever its key.
            if (!row.key || row.disabled) continue;
            // Copied so that the shortcut does not depend on m_sections, which setSections can
            // replace.
            const std::function<void()> action = row.action;
            // Only granted sequences enter m_claimed. If two rows share a key, the first one gets
            // it.
            if (registry.claim(row.sequence(), this, [action] {
                    if (action) action();
                }))
                m_claimed.append(row.sequence());
        }
    }
}

} // namespace tessel::calendar
