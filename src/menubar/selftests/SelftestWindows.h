#pragma once

#include <QStringList>

class QTextStream;
class QWidget;

namespace tessel::menubar::Selftests {

// "--selftest-windows": the alert window recipe, the two-line clock's fit and readability, and the
// join links' rules, each beside a decoy that must be refused, without showing anything. Prints an
// information line, then FAIL lines or one PASS line; returns 0 or 1. Main thread.
int windows();
int windows(QTextStream &out);

// The alert window recipe's failure sentences for `window`, in rule order; empty when it holds.
// An alert panel is read through its declared recipe; any other window through its Qt flags and
// attributes (a plain window sits at level 0, joins no desktop, is captured, activates and restores).
[[nodiscard]] QStringList recipeHolds(const QWidget *window);

} // namespace tessel::menubar::Selftests
