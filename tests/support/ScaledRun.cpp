/*
 * Runs the current test program again with a scale factor in its environment and reports whether
 * that run succeeded. `isChild` looks for the same variable, whatever its value, and a test that
 * did not skip itself on it would start children without end.
 */
#include "ScaledRun.h"

#include "support/TestBundle.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace tessel::test {

bool ScaledRun::isChild()
{
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR");
}

bool ScaledRun::passes(const QString &testFunction, double scale, int timeoutMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), TestBundle::selfArguments() << testFunction);
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace tessel::test
