// A launch of the program reduced to its hand-off, as the entry makes it: tst_UrlHandoffClaim starts
// two at once. It says "ready" on standard output and waits at a barrier, the read end of a pipe whose number
// is its first argument, until the test closes the write end; every launch waiting there is let go at
// the same moment. Then it hands a reopen to the running instance, or goes on as the one instance and
// listens, and says which, one line: "handed over" (status 0), "refused" (status 1), or "running"
// ("running unreachable" when it could not listen). A running one says "reopen" for each reopen it is
// handed, and ends (status 0, the socket and the claim let go) when its standard input closes. Run as
// root, it goes without the superuser's overrides of file modes, so that it meets the claim's file as a
// user's launch does.
#include "platform/UrlHandoff.h"
#include "support/NoFileOverride.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using tessel::UrlHandoff;

namespace {
void handoffLaunchSay(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    const tessel::test::NoFileOverride asAUser;
    QCoreApplication app(argc, argv);
    const int barrier = argc > 1 ? std::atoi(argv[1]) : -1;
    handoffLaunchSay("ready");
    char byte = 0;
    while (::read(barrier, &byte, 1) > 0) {
    }
    ::close(barrier);

    switch (UrlHandoff::forwardReopen(false)) {
    case UrlHandoff::Sent::taken:
        handoffLaunchSay("handed over");
        return 0;
    case UrlHandoff::Sent::refused:
        handoffLaunchSay("refused");
        return 1;
    case UrlHandoff::Sent::notTaken:
        break;
    }
    UrlHandoff &handoff = UrlHandoff::shared();
    handoffLaunchSay(handoff.listen() ? "running" : "running unreachable");
    QObject::connect(&handoff, &UrlHandoff::reopenRequested, &app, [] { handoffLaunchSay("reopen"); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[256];
        if (::read(STDIN_FILENO, chunk, sizeof chunk) > 0) return;
        handoff.close();
        app.quit();
    });
    return app.exec();
}
