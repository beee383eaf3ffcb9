#pragma once

#include <QStringList>

class QApplication;

namespace tessel::menubar {

// The program entry: decides in a fixed order whether this run is a self-test that ends with a
// status, or a launch of the tray application, and does it.
namespace Entry {
int main(int argc, char **argv);
// The process arguments as given, the program path first; set before anything else happens.
[[nodiscard]] const QStringList &args();
// The shared application object, once the entry made it (after the two login self-tests).
[[nodiscard]] QApplication *app();
// Whether any argument after the program path begins with "--" and is not "--demo".
[[nodiscard]] bool isCommandLineRun(const QStringList &arguments);
} // namespace Entry

} // namespace tessel::menubar
