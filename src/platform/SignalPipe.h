#pragma once

#include <QObject>

class QSocketNotifier;

namespace tessel {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread through a self-pipe: the
// handler only writes the signal number to a socket pair, and a notifier on the other end emits
// `received`. Installed once per process by the application delegate.
class SignalPipe : public QObject
{
    Q_OBJECT
public:
    static SignalPipe &shared();
    // Installs the handlers once; answers false when the socket pair could not be made.
    bool install();
    [[nodiscard]] bool installed() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    SignalPipe() = default;
    void readPipe();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tessel
