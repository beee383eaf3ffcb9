#pragma once

class QAbstractButton;
class QKeyEvent;

namespace tessel {

// Return and Enter press a focused button as Space does: for the buttons the keyboard reaches outside a
// dialog, where the toolkit leaves both keys to the window. Main thread.
namespace EnterPress {
// True when `event` is Return or Enter with no modifier but the keypad's: `button` was clicked, once for
// a held key, and the event taken. Otherwise false, and the event is the caller's.
bool take(QAbstractButton &button, QKeyEvent *event);
} // namespace EnterPress

} // namespace tessel
