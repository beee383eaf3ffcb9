#pragma once

#include <QStringList>

namespace tessel::menubar {

// The login gate's command-line self-test ("--selftest-login-gate"): which paths count as an installed
// copy, and that a refused copy never reaches the login service while an installed one reaches it once
// per call. The entry runs it before the application object exists; it prints one line per check and
// returns the exit status. Main thread.
namespace LoginGateSelftest {
int run(const QStringList &args);
} // namespace LoginGateSelftest

} // namespace tessel::menubar
