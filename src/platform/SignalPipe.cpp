/*
 * Carries a signal out of the handler into ordinary Qt code: a byte written to descriptor 0 of a
 * socket pair wakes the notifier on descriptor 1, and `readPipe` emits once for each byte it
 * reads. The pair and notifier are set up before the handlers, which write to that pair.
 */
#include "platform/SignalPipe.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessel {

namespace {
int signalPipeFds[2] = {-1, -1};

void signalPipeHandler(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    // Only async-signal-safe calls here.
    [[maybe_unused]] const ssize_t written = ::write(signalPipeFds[0], &byte, 1);
}
} // namespace

SignalPipe &SignalPipe::shared()
{
    static SignalPipe pipe;
    return pipe;
}

bool SignalPipe::install()
{
    if (m_notifier) return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipeFds) != 0) return false;
    // Non-blocking matters at both ends: a full buffer cannot hang the handler, and the loop in
    // `readPipe` ends once the socket is empty.
    for (int fd : signalPipeFds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(signalPipeFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalPipe::readPipe);
    struct sigaction action = {};
    action.sa_handler = signalPipeHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
    return true;
}

void SignalPipe::readPipe()
{
    unsigned char byte = 0;
    while (::read(signalPipeFds[1], &byte, 1) == 1)
        emit received(int(byte));
}

} // namespace tessel
