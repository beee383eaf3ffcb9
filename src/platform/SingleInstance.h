#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace tessel {

// One running copy per account: the first launch listens on a local socket named after the user's
// config folder; a later launch hands its request to it ("reopen", or the URLs it was given) and
// ends. The message is one JSON line: {"reopen": true, "urls": [...], "atLogin": bool}; the listener
// answers "ok". Main thread.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static SingleInstance &shared();

    // The socket's name: "tessel-calendar-" and a short hash of the config folder.
    [[nodiscard]] static QString serverName();
    // Sends the request to a running copy; answers true when one took it.
    static bool forwardToRunning(const QStringList &urls, bool atLogin, int timeoutMs = 3000);
    // Starts listening (a stale socket of a dead copy is removed first). Answers false on failure.
    bool listen();
    [[nodiscard]] bool listening() const;

signals:
    void reopenRequested(bool atLogin);
    void urlsReceived(const QStringList &urls, bool atLogin);

private:
    SingleInstance() = default;
    void readClient(QLocalSocket *socket);
    QLocalServer *m_server = nullptr;
};

} // namespace tessel
