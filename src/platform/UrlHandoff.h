#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;

namespace tessel {

// Keeps one running instance per session: a later launch of the program hands the running instance
// the URLs it was started with (the browser opening "tesselcalendar://auth?...") or, with no URL, a
// reopen request, over a local socket in the runtime folder, and exits. The running instance listens
// once at launch and tells each URL and reopen on the main thread. Protocol: one percent-encoded URL
// per line (or the line "!reopen", "!reopen atLogin" for a launch the autostart entry made), an empty
// line, then the listener answers "ok".
class UrlHandoff : public QObject
{
    Q_OBJECT
public:
    static UrlHandoff &shared();
    // The socket path: "$XDG_RUNTIME_DIR/tessel-calendar.urls" (the temporary folder when unset).
    [[nodiscard]] static QString defaultName();
    // The URLs among a launch's arguments whose scheme is one of `schemes` (lower-case).
    [[nodiscard]] static QList<QUrl> urlsIn(const QStringList &arguments, const QStringList &schemes);
    // True when a running instance took the URLs; blocks at most `timeoutMs`.
    static bool forward(const QList<QUrl> &urls, const QString &name = defaultName(), int timeoutMs = 2000);
    // A launch without URLs: asks the running instance to reopen. True when one took it.
    static bool forwardReopen(bool atLogin, const QString &name = defaultName(), int timeoutMs = 2000);

    // Starts listening, replacing a socket left by a process that is gone. False when another live
    // instance already listens or the socket cannot be made.
    bool listen(const QString &name = defaultName());
    void close();
    [[nodiscard]] bool isListening() const;

signals:
    void urlReceived(const QUrl &url);
    // A later launch without URLs; `atLogin` when the autostart entry made it.
    void reopenRequested(bool atLogin);

private:
    UrlHandoff() = default;
    static bool send(const QByteArray &message, const QString &name, int timeoutMs);
    QLocalServer *m_server = nullptr;
};

} // namespace tessel
