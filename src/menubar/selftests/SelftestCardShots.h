#pragma once

#include <QString>

namespace tessel::menubar::Selftests {

// "--shot-cards <dir>": the calendar window's event-card matrix (46 images of seven fixture events)
// rendered through the screenshot renderer. Prints "PASS card shots: <dir as typed>" and answers 0,
// or "FAIL card shots: a render failed" and 1. Main thread.
int cardShots(const QString &dir);

} // namespace tessel::menubar::Selftests
