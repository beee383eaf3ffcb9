#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;

namespace tessel {

// Hands URLs that a second launch of the program was started with (the browser opening
// "tesselcalendar://auth?...") to the instance already running, over a local socket in the runtime
// folder. The running instance listens once at launch and tells each URL on the main thread; the
// second launch forwards and exits. Protocol: one percent-encoded URL per line, an empty line, then
// the listener answers "ok".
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

    // Starts listening, replacing a socket left by a process that is gone. False when another live
    // instance already listens or the socket cannot be made.
    bool listen(const QString &name = defaultName());
    void close();
    [[nodiscard]] bool isListening() const;

signals:
    void urlReceived(const QUrl &url);

private:
    UrlHandoff() = default;
    QLocalServer *m_server = nullptr;
};

} // namespace tessel
