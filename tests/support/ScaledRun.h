#pragma once

#include <QString>

namespace tessel::test {

// Runs one test function of this test program again in a child process with QT_SCALE_FACTOR set, so a
// case written for the session's screen is also checked with every logical size halved (or so). The
// child's output goes to ours. Inside the child, isChild() is true: the calling test skips itself there.
class ScaledRun
{
public:
    [[nodiscard]] static bool isChild();
    // True when the child ran to its end and every test in it passed.
    [[nodiscard]] static bool passes(const QString &testFunction, double scale = 2.0, int timeoutMs = 120000);
};

} // namespace tessel::test
