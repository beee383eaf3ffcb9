#pragma once

#include <QStringList>

class QTextStream;
class QWidget;

namespace tessel::menubar::Selftests {

// "--selftest-windows": the alert window recipe, the two-line clock's fit and readability, and the
// join links' rules, each beside a decoy that must be refused, without showing anything. Prints an
// information line, a NOT MEASURED line for each recipe rule this display cannot show, then FAIL lines
// or one PASS line; returns 0 or 1 (1 also when no window could be read at all). Main thread.
int windows();
int windows(QTextStream &out);

// The alert window recipe's failure sentences for `window`, in rule order; empty when it holds. The
// rules read what the X server holds for the window's native window (created when it has none), not
// what the program meant to set: override-redirect, `_NET_WM_STATE`, `_NET_WM_DESKTOP`,
// `_NET_WM_WINDOW_TYPE`, WM_HINTS and `_NET_WM_USER_TIME`. A rule that cannot be read here adds its
// reason to `notMeasured` instead of a pass or a failure: keeping a window out of screen capture
// always (nothing on X11 can), and every rule without an X11 display.
[[nodiscard]] QStringList recipeHolds(QWidget *window, QStringList *notMeasured = nullptr);

} // namespace tessel::menubar::Selftests
