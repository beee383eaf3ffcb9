// Prints how long KestranoPro::token() takes (p50 and p99) against a real Secret Service and against
// the in-memory keychain. Run it plainly: it starts a private D-Bus session with a gnome-keyring daemon
// (empty password, fresh HOME) and runs itself inside.

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoPro.h"
#include "platform/Keychain.h"
#include "platform/MemoryKeychain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

using namespace tessel;

namespace {
// Must stay at 1 or more: an empty list would leave benchMeasure no element to read for its
// percentiles.
constexpr int benchRounds = 300;

// Times each call on its own rather than the whole loop, since a p99 needs the single values. A
// sign-in has to be stored first: one empty answer ends the measurement without figures.
void benchMeasure(const char *label)
{
    QList<double> micros;
    for (int i = 0; i < benchRounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto token = KestranoPro::token();
        micros << double(clock.nsecsElapsed()) / 1000.0;
        if (!token) {
            std::printf("%s: token() answered nothing\n", label);
            return;
        }
    }
    // Both percentiles are read by index from the sorted list: with 300 rounds, p50 is element 150
    // and p99 is element 297.
    std::sort(micros.begin(), micros.end());
    std::printf("%s: token() p50 %.1f us, p99 %.1f us over %d calls\n", label, micros.at(benchRounds / 2),
                micros.at(benchRounds * 99 / 100), benchRounds);
}

// Runs this same binary again inside the private session and passes its exit code on. The folder
// lives until the function returns, so it outlasts the wait for the inner run.
int benchOutside(const QString &self)
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    // Marks the inner run; without it main() would come back here and start sessions without end.
    env.insert(QStringLiteral("TESSEL_BENCH_INNER"), QStringLiteral("1"));
    QProcess inner;
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::ForwardedChannels);
    // The shell gets `self` as $0, so exec replaces it with this program, and only once the daemon
    // command has succeeded.
    inner.start(
        QStringLiteral("dbus-run-session"),
        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("printf '\\n' | gnome-keyring-daemon --unlock --daemonize --components=secrets "
                        ">/dev/null && exec \"$0\""),
         self});
    // Two minutes at most; a session that cannot be started also ends here with 1.
    if (!inner.waitForFinished(120000)) return 1;
    return inner.exitCode();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("TESSEL_BENCH_INNER"))
        return benchOutside(QCoreApplication::applicationFilePath());

    KestranoPro::configure(QStringLiteral("tessel-calendar"), QStringLiteral("tesselcalendar"));
    KestranoAccountGate::openForTheRunningApp();
    const QJsonObject reply{{"account_token", "eyJpYXQiOjE3MDAwMDAwMDB9.c2ln"},
                            {"email", "bench@example.com"}};

    std::shared_ptr<KeychainBackend> service;
    // The daemon may not answer on the bus at once, so this asks up to 50 times, 100 ms apart.
    for (int i = 0; i < 50 && !service; ++i) {
        service = Keychain::secretServiceBackend();
        if (!service) QThread::msleep(100);
    }
    if (service) {
        Keychain::setBackend(service);
        KestranoPro::storeSignIn(reply, std::nullopt);
        benchMeasure("secret service (gnome-keyring)");
        KestranoPro::signOut();
    } else {
        std::printf("secret service: none answered on the session bus\n");
    }
    Keychain::setBackend(std::make_shared<MemoryKeychain>());
    KestranoPro::storeSignIn(reply, std::nullopt);
    benchMeasure("in-memory keychain");
    return service ? 0 : 1;
}
