#pragma once

#include <QWidget>

#include <memory>
#include <optional>

namespace tessel::calendar {

// The calendar window's screenshot hooks that set state or build a view for one picture: templates to
// pick from, the window's own menu, the Ask-AI sheet, the address rows, the lag note and a walkthrough
// step. The screenshot run restores what they change. Main thread.
namespace TesselCalendarMenu {
// Writes four test templates, with new identifiers, under "templates.qa".
void seedShotTemplates();
// The window's own menu opened with three sections of test rows, 270 wide.
[[nodiscard]] std::unique_ptr<QWidget> shotMenu();
// The Ask-AI sheet with callbacks that do nothing.
[[nodiscard]] std::unique_ptr<QWidget> shotAskAI();
// Three address rows in cards under the place "TEST Marrowby Fen".
[[nodiscard]] std::unique_ptr<QWidget> shotAddress();
// On: the shared cloud fill reports the test account three events behind; off: no fixture list.
void shotBehind(bool on);
// Shows a walkthrough step; none closes the walkthrough.
void tourShot(std::optional<int> index);
} // namespace TesselCalendarMenu

} // namespace tessel::calendar
