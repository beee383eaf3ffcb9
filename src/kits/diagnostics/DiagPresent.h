#pragma once

#include <QString>

#include <optional>

class QMessageBox;

namespace tessel {

// A modal alert showing the outcome of a diagnostics send, for hosts that have no page of their own
// for it: the grouped support code with a "Copy Code" button, or the failure. Main thread.
namespace DiagPresent {
// Shows the alert and waits for the person to close it.
void alert(const std::optional<QString> &code);
// The alert, built but not shown; the caller owns it. "Copy Code" puts the ungrouped code on the
// clipboard when it is clicked.
[[nodiscard]] QMessageBox *build(const std::optional<QString> &code);
} // namespace DiagPresent

} // namespace tessel
