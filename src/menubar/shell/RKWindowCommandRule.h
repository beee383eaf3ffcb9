#pragma once

#include <QString>

#include <optional>

namespace tessel::menubar {

// Ctrl+W and Ctrl+Q as pure rules over small enumerations, apart from windows and menus: which key a
// press is, whether a menu item takes it, and what to do when none does.
namespace RKWindowCommandRule {
enum class Key { closeWindow, quit, other };
enum class Front { none, popover, sheet, window };
enum class Action { passThrough, dismissPopover, dismissSheet, closeWindow, dismissModal, swallow, quit };

// Of Shift, Ctrl, Alt and Meta exactly Ctrl is held (Caps Lock, the keypad flag and the rest aside).
[[nodiscard]] bool modifiersPass(Qt::KeyboardModifiers modifiers);
// `characters`: the key's text without modifiers ("w" or "W" for the W key).
[[nodiscard]] Key key(const std::optional<QString> &characters, Qt::KeyboardModifiers modifiers);
// A menu item counts unless it is the close item and the front window would not close by it.
[[nodiscard]] bool itemCounts(bool isPerformClose, std::optional<bool> frontCloses);
[[nodiscard]] Action action(Key key, bool menuHandles, Front front, bool modal = false);
} // namespace RKWindowCommandRule

} // namespace tessel::menubar
