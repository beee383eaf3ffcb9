/*
 * Turns a key press into a Key, then that Key and the state of menus, front window and modality
 * into one Action, without side effects.
 */
#include "menubar/shell/RKWindowCommandRule.h"

namespace tessel::menubar::RKWindowCommandRule {

bool modifiersPass(Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers four =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return (modifiers & four) == Qt::ControlModifier;
}

Key key(const std::optional<QString> &characters, Qt::KeyboardModifiers modifiers)
{
    if (!modifiersPass(modifiers) || !characters) return Key::other;
    const QString lower = characters->toLower();
    if (lower == QLatin1String("w")) return Key::closeWindow;
    if (lower == QLatin1String("q")) return Key::quit;
    return Key::other;
}

bool itemCounts(bool isPerformClose, std::optional<bool> frontCloses)
{
    // An empty frontCloses compares unequal to false, so with no known front window a close item
    // still counts; only (true, false) gives false.
    return !(isPerformClose && frontCloses == false);
}

Action action(Key key, bool menuHandles, Front front, bool modal)
{
    // The order sets the priority: a menu item wins over modality, and modality over the front
    // kind, so Ctrl+Q under a modal is swallowed.
    if (key == Key::other || menuHandles) return Action::passThrough;
    if (modal) return key == Key::quit ? Action::swallow : Action::dismissModal;
    if (key == Key::quit) return Action::quit;
    switch (front) {
    case Front::none:
        return Action::swallow;
    case Front::popover:
        return Action::dismissPopover;
    case Front::sheet:
        return Action::dismissSheet;
    case Front::window:
        return Action::closeWindow;
    }
    return Action::swallow;
}

} // namespace tessel::menubar::RKWindowCommandRule
