/*
 * Receives the browser's return from a sign-in on a short-lived HTTP listener bound to the
 * loopback address. start() makes an attempt the process's current one and ends its predecessor;
 * open() then listens on the shared listener thread, where serve(), read() and respond() take a
 * connection from accept to answer. The server, the connection table and the held socket are
 * touched on that thread alone, while `m_done` and the current attempt sit behind mutexes because
 * other threads may end an attempt. The first to set `m_done` decides the outcome, and close()
 * clears up afterwards.
 */
#include "kits/account/KestranoLoopbackReturn.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>

namespace tessel {

namespace {
// Guards loopbackCurrent(). Where both locks are held, this one is taken before `m_doneLock`, and
// that order must stay. It is not recursive, so it has to be released before close(), which takes
// it itself.
QMutex &loopbackClassLock()
{
    static QMutex mutex;
    return mutex;
}

// The strong reference keeps an attempt alive while it is current, even when its caller holds no
// pointer to it.
std::shared_ptr<KestranoLoopbackReturn> &loopbackCurrent()
{
    static std::shared_ptr<KestranoLoopbackReturn> current;
    return current;
}

// The listener thread of the process; started on first use and kept for the life of the process.
QThread *loopbackThread()
{
    static QThread *thread = [] {
        auto *created = new QThread;
        created->setObjectName(QStringLiteral("kestrano.loopback-return"));
        created->start();
        return created;
    }();
    return thread;
}

// One query item: its name and its value, absent when the item has no "=".
struct LoopbackQueryItem
{
    QString name;
    std::optional<QString> value;
};

// Splits before decoding, so an encoded separator stays part of its value:
// `state=x%26y&flag&code=` gives state `x&y`, flag without a value and code with an empty one.
// Only the first "=" divides an item, so `code=a=b` keeps `a=b`.
QList<LoopbackQueryItem> loopbackQueryItems(const QString &query)
{
    QList<LoopbackQueryItem> items;
    for (const QString &piece : query.split(QLatin1Char('&'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        auto decode = [](const QString &text) { return QUrl::fromPercentEncoding(text.toUtf8()); };
        if (eq < 0)
            items.append({decode(piece), std::nullopt});
        else
            items.append({decode(piece.left(eq)), decode(piece.mid(eq + 1))});
    }
    return items;
}

// The first of several items with the same name wins. The pointer leads into `items` and is good
// only while that list lives unchanged.
const LoopbackQueryItem *loopbackFirst(const QList<LoopbackQueryItem> &items, const QString &name)
{
    for (const LoopbackQueryItem &item : items) {
        if (item.name == name) return &item;
    }
    return nullptr;
}

QByteArray loopbackReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 410:
        return "Gone";
    default:
        return "Error";
    }
}

constexpr const char *loopbackStyle =
    ":root{--bg:#F6F4EF;--card:#FFFFFF;--ink:#1D1B18;--muted:#5C5750;--mark:#2F6F62;--line:#E4E0D8}"
    ".warn{--mark:#8A5A1F}"
    "@media (prefers-color-scheme:dark){:root{--bg:#141413;--card:#1E1E1C;--ink:#F2EFE8;--muted:#B3ADA3;"
    "--mark:#7CC4B2;--line:#2E2D2A}.warn{--mark:#E0B072}}"
    "*{box-sizing:border-box}"
    "body{margin:0;min-height:100vh;display:grid;place-items:center;padding:24px;background:var(--bg);"
    "color:var(--ink);font:16px/1.5 -apple-system,BlinkMacSystemFont,\"Helvetica Neue\",sans-serif}"
    "main{background:var(--card);border:1px solid var(--line);border-radius:18px;padding:40px 44px 32px;"
    "max-width:440px;text-align:center}"
    "svg{width:46px;height:46px;display:block;margin:0 auto 18px}"
    "circle{fill:var(--mark)}"
    "path{fill:none;stroke:var(--card);stroke-width:3.2;stroke-linecap:round;stroke-linejoin:round}"
    "h1{font:600 22px/1.3 ui-serif,\"New York\",Georgia,serif;margin:0 0 8px;text-wrap:balance}"
    "p{margin:0;color:var(--muted);text-wrap:balance}"
    "footer{margin-top:26px;font-size:11px;letter-spacing:.16em;text-transform:uppercase;color:var(--muted)}";

// Set from a test's thread, read on the listener thread.
std::atomic<int> loopbackIdleLimitMs{KestranoLoopbackReturn::idleLimitMs};
} // namespace

int KestranoLoopbackReturn::idleLimit()
{
    return loopbackIdleLimitMs.load();
}

// Zero or a negative number brings back the built-in limit. Connections already accepted keep the
// timer they were given.
void KestranoLoopbackReturn::setIdleLimitForTesting(int milliseconds)
{
    loopbackIdleLimitMs.store(milliseconds > 0 ? milliseconds : idleLimitMs);
}

KestranoLoopbackReturn::KestranoLoopbackReturn(const QString &state, const QString &appName, double lifetime,
                                               OnCode onCode, Answer answer)
    : m_state(state), m_appName(appName), m_lifetime(lifetime), m_onCode(std::move(onCode)),
      m_answer(std::move(answer))
{
    // The context lives on the listener thread, so timers, signal handlers and posted calls bound
    // to it run there, whichever thread started them.
    m_context = new QObject;
    m_context->moveToThread(loopbackThread());
}

KestranoLoopbackReturn::~KestranoLoopbackReturn()
{
    // The server is a child of the context and goes with it, on the listener thread.
    m_context->deleteLater();
}

// An attempt has to be owned by a shared_ptr from the start, because start(), open() and close()
// rely on shared_from_this() and weak_from_this().
std::shared_ptr<KestranoLoopbackReturn> KestranoLoopbackReturn::create(const QString &state,
                                                                       const QString &appName,
                                                                       double lifetime, OnCode onCode,
                                                                       Answer answer)
{
    return std::shared_ptr<KestranoLoopbackReturn>(
        new KestranoLoopbackReturn(state, appName, lifetime, std::move(onCode), std::move(answer)));
}

// Returns true to exactly one caller, however many threads race for it. That caller alone may
// report the outcome, which is what keeps `m_answer` from running twice.
bool KestranoLoopbackReturn::markDone()
{
    QMutexLocker lock(&m_doneLock);
    if (m_done) return false;
    m_done = true;
    return true;
}

void KestranoLoopbackReturn::start(std::function<void(std::optional<QString>)> ready)
{
    std::shared_ptr<KestranoLoopbackReturn> previous;
    {
        QMutexLocker lock(&loopbackClassLock());
        previous = loopbackCurrent();
        // The new attempt takes the place before the old one is closed; the old one's close() then
        // sees that it is no longer current and leaves the newcomer alone.
        loopbackCurrent() = shared_from_this();
    }
    if (previous && previous.get() != this) {
        // Done outside the class lock, since close() takes it and the callback may call back into
        // this class. An attempt that had already ended is closed again but not answered a second
        // time. The callback runs on the thread that called start().
        const bool ended = previous->markDone();
        previous->close();
        if (ended && previous->m_answer) previous->m_answer(std::nullopt, std::nullopt);
    }
    std::weak_ptr<KestranoLoopbackReturn> weak = weak_from_this();
    // The posted call holds only a weak reference, so an attempt dropped in the meantime is not
    // revived and `ready` still gets its answer, an empty one.
    QMetaObject::invokeMethod(m_context, [weak, ready] {
        auto self = weak.lock();
        if (!self) {
            ready(std::nullopt);
            return;
        }
        self->open(ready);
    });
}

void KestranoLoopbackReturn::open(std::function<void(std::optional<QString>)> ready)
{
    {
        QMutexLocker lock(&m_doneLock);
        // Another attempt may have replaced this one between start() and this point. The lock is
        // released before `ready`, which may call methods that take it.
        if (m_done) {
            lock.unlock();
            ready(std::nullopt);
            return;
        }
    }
    m_server = new QTcpServer(m_context);
    m_server->setMaxPendingConnections(maxConnections * 2);
    std::weak_ptr<KestranoLoopbackReturn> weak = weak_from_this();
    QObject::connect(m_server, &QTcpServer::newConnection, m_context, [weak] {
        auto self = weak.lock();
        if (!self || !self->m_server) return;
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = self->m_server->nextPendingConnection())
            self->serve(socket);
    });
    QObject::connect(m_server, &QTcpServer::acceptError, m_context, [weak](QAbstractSocket::SocketError) {
        auto self = weak.lock();
        // Until listen() has returned, a failure is reported through `ready` and not through
        // `m_answer`.
        if (!self || !self->m_reported) return;
        if (self->markDone()) {
            self->close();
            if (self->m_answer)
                self->m_answer(
                    std::nullopt,
                    QStringLiteral("The sign-in stopped listening. Choose Continue with Kestrano again."));
        }
    });
    // The lifetime is in seconds, so 300 becomes 300000 ms. The timer may fire after the attempt
    // has ended; markDone() then returns false and nothing happens.
    QTimer::singleShot(qint64(m_lifetime * 1000.0), m_context, [weak] {
        auto self = weak.lock();
        if (self && self->markDone()) {
            self->close();
            if (self->m_answer) self->m_answer(std::nullopt, std::nullopt);
        }
    });
    // Port 0 lets the system choose a free port, which is read back below for the address and for
    // the Host check in verdict().
    const bool listening = m_server->listen(QHostAddress::LocalHost, 0);
    m_reported = true;
    bool done = false;
    {
        // The attempt may have been ended from another thread while the server was being set up,
        // and no address should be handed out for it then.
        QMutexLocker lock(&m_doneLock);
        done = m_done;
    }
    if (!listening || done || m_server->serverPort() == 0) {
        m_server->close();
        ready(std::nullopt);
        return;
    }
    m_host = QStringLiteral("127.0.0.1:%1").arg(m_server->serverPort());
    ready(QStringLiteral("http://") + m_host + QLatin1String(path));
}

void KestranoLoopbackReturn::serve(QTcpSocket *socket)
{
    if (!m_server || m_connections.size() >= maxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A socket outlives its listener until its last bytes are out: it goes only when it is closed.
    socket->setParent(nullptr);
    // Whatever a client sends past its head waits in the kernel, not in our memory.
    socket->setReadBufferSize(maxHeadBytes);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    m_connections.insert(socket, QByteArray());
    std::weak_ptr<KestranoLoopbackReturn> weak = weak_from_this();
    // Bound to the context so that the table changes on the listener thread. Clearing `m_held`
    // here matters as well, since the socket is about to be deleted and the pointer would dangle.
    QObject::connect(socket, &QTcpSocket::disconnected, m_context, [weak, socket] {
        if (auto self = weak.lock()) {
            self->m_connections.remove(socket);
            if (self->m_held == socket) self->m_held = nullptr;
        }
    });
    QObject::connect(socket, &QTcpSocket::readyRead, m_context, [weak, socket] {
        if (auto self = weak.lock())
            self->read(socket);
        else
            socket->abort();
    });
    QPointer<QTcpSocket> guarded(socket);
    // Drops a connection that has not finished in time. The held socket is spared, because its
    // browser is waiting while the code is exchanged; the guarded pointer covers a socket that is
    // already deleted.
    QTimer::singleShot(idleLimit(), m_context, [weak, guarded] {
        auto self = weak.lock();
        if (!guarded || (self && self->m_held == guarded.data())) return;
        guarded->abort();
    });
    // Bytes that arrived before readyRead was connected would raise no signal of their own, so
    // they are read at once.
    if (socket->bytesAvailable() > 0) read(socket);
}

// Gathers bytes until the blank line that ends the request head, which may come in pieces over
// several calls. What follows the head is ignored. The connection's entry stays in the table after
// the head is judged, so that close() can still find and abort it.
void KestranoLoopbackReturn::read(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end()) return; // already judged or dropped: the connection is not read again
    while (socket->bytesAvailable() > 0) {
        it.value().append(socket->read(maxHeadBytes));
        const qsizetype end = it.value().indexOf("\r\n\r\n");
        if (end >= 0) {
            const QByteArray head = it.value().left(end);
            m_connections.erase(it);
            m_connections.insert(socket, QByteArray()); // still open, no longer read
            QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            respond(socket, head);
            return;
        }
        if (it.value().size() > maxHeadBytes) {
            // abort() emits `disconnected`, whose handler removes the entry `it` points to, so the
            // method must return without touching it again.
            socket->abort();
            return;
        }
    }
}

void KestranoLoopbackReturn::respond(QTcpSocket *socket, const QByteArray &head)
{
    const Request request = verdict(QString::fromUtf8(head), m_state, m_host);
    switch (request.kind) {
    case RequestKind::code: {
        // A second request with a valid code, such as a reloaded page, finds the attempt ended and
        // gets 410; the code is not passed on again.
        if (!markDone()) {
            send(socket, 410, page(Page::notThisWindow, m_appName));
            return;
        }
        // Set before close(), whose posted cleanup aborts the connections that are not held.
        // Without it the browser would lose its connection before the result is known.
        m_held = socket;
        close();
        std::shared_ptr<KestranoLoopbackReturn> self = shared_from_this();
        QPointer<QTcpSocket> held(socket);
        // The reply may be called from any thread and moves to the listener thread to write. It
        // keeps this attempt alive until it is released, and does nothing if the browser has gone
        // away by then.
        Reply reply = [self, held](bool signedIn) {
            QMetaObject::invokeMethod(self->m_context, [self, held, signedIn] {
                if (!held) return;
                if (signedIn)
                    self->send(held, 200, page(Page::signedIn, self->m_appName));
                else
                    self->send(held, 400, page(Page::failed, self->m_appName));
            });
        };
        if (m_onCode) m_onCode(request.text, reply);
        return;
    }
    case RequestKind::hubError:
        m_held = socket;
        // The page goes out before the attempt ends: send() takes the socket out of the table, so
        // the cleanup that close() posts no longer finds it and cannot cut the page short.
        send(socket, 400, page(Page::failed, m_appName));
        if (markDone()) {
            close();
            if (m_answer) m_answer(std::nullopt, request.text);
        }
        return;
    // A wrong state answers the browser but leaves the attempt running, so a stray or outdated
    // link cannot end a sign-in that is still waiting.
    case RequestKind::wrongState:
        send(socket, 400, page(Page::notThisWindow, m_appName));
        return;
    case RequestKind::other:
        send(socket, 404, QString());
        return;
    }
}

void KestranoLoopbackReturn::send(QTcpSocket *socket, int status, const QString &body)
{
    socket->write(response(status, body));
    if (m_held == socket) m_held = nullptr;
    m_connections.remove(socket); // answered: closing it is no longer ours to cut short
    // Flushes what was written, then closes; `disconnected` drops it from the table.
    socket->disconnectFromHost();
}

QByteArray KestranoLoopbackReturn::response(int status, const QString &body)
{
    const QByteArray bytes = body.toUtf8();
    QByteArray out;
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + loopbackReason(status) + "\r\n";
    out += "Content-Type: text/html; charset=utf-8\r\n";
    out += "Content-Length: " + QByteArray::number(bytes.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "Referrer-Policy: no-referrer\r\n";
    out += "X-Content-Type-Options: nosniff\r\n";
    // Everything is blocked but inline styles and scripts, which page() needs for its stylesheet
    // and for the line that rewrites the address.
    out += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; script-src "
           "'unsafe-inline'\r\n";
    out += "Connection: close\r\n";
    out += "\r\n";
    return out + bytes;
}

// Stops listening and drops the open connections, but neither sets `m_done` nor answers anyone;
// callers settle that first. It can be called from any thread and more than once, as a later pass
// finds no server.
void KestranoLoopbackReturn::close()
{
    {
        QMutexLocker lock(&loopbackClassLock());
        if (loopbackCurrent().get() == this) loopbackCurrent().reset();
    }
    std::weak_ptr<KestranoLoopbackReturn> weak = weak_from_this();
    // Queued even on the listener thread, because serve() can lead through read() and respond() to
    // this point while the newConnection loop is still using `m_server`.
    QMetaObject::invokeMethod(
        m_context,
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            if (self->m_server) {
                self->m_server->close();
                self->m_server->deleteLater();
                self->m_server = nullptr;
            }
            // Works on a copy of the keys, since abort() emits `disconnected` and its handler
            // changes the table.
            const QList<QTcpSocket *> open = self->m_connections.keys();
            for (QTcpSocket *socket : open) {
                if (socket == self->m_held) continue;
                self->m_connections.remove(socket);
                socket->abort();
            }
        },
        Qt::QueuedConnection);
}

bool KestranoLoopbackReturn::isCurrent() const
{
    return liveAndCurrent();
}

// True while this attempt is the current one and has not ended. Both locks are held together, so
// the two facts belong to the same moment.
bool KestranoLoopbackReturn::liveAndCurrent() const
{
    QMutexLocker lock(&loopbackClassLock());
    if (loopbackCurrent().get() != this) return false;
    QMutexLocker done(&m_doneLock);
    return !m_done;
}

// Ends the attempt silently: `m_answer` is not called, and later outcomes find it already ended.
void KestranoLoopbackReturn::abandon()
{
    markDone();
    close();
}

// Tests and ends the attempt in one step, so a true result means this caller ended it and no other
// outcome was or will be reported. The locks are released before close(), which takes the class
// lock again.
bool KestranoLoopbackReturn::abandonIfCurrent()
{
    {
        QMutexLocker lock(&loopbackClassLock());
        if (loopbackCurrent().get() != this) return false;
        QMutexLocker done(&m_doneLock);
        if (m_done) return false;
        m_done = true;
    }
    close();
    return true;
}

// Ends the attempt with a result from outside the listener. It does nothing once the attempt has
// ended, which includes the moment a code was accepted.
void KestranoLoopbackReturn::finish(std::optional<QString> token, std::optional<QString> error)
{
    if (!markDone()) return;
    close();
    if (m_answer) m_answer(token, error);
}

// Ends whichever attempt is current, answering it with neither token nor error, the same as when
// it is replaced or runs out of time. The pointer is taken out under the lock and the callback
// runs after it is released.
void KestranoLoopbackReturn::retireCurrent()
{
    std::shared_ptr<KestranoLoopbackReturn> current;
    {
        QMutexLocker lock(&loopbackClassLock());
        current = std::move(loopbackCurrent());
        loopbackCurrent().reset();
    }
    if (!current) return;
    if (current->markDone()) {
        current->close();
        if (current->m_answer) current->m_answer(std::nullopt, std::nullopt);
    }
}

// Judges a request head without touching any state. Method, path and Host come first, then the
// state, and only then the code or the error, so nothing in the query counts until the state
// matches. An empty code is treated as missing.
KestranoLoopbackReturn::Request KestranoLoopbackReturn::verdict(const QString &requestHead,
                                                                const QString &expectedState,
                                                                const QString &expectedHost)
{
    const QStringList lines = requestHead.split(QStringLiteral("\r\n"));
    const QStringList parts = lines.value(0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3 || parts.at(0) != QLatin1String("GET") ||
        !parts.at(2).startsWith(QLatin1String("HTTP/1.")))
        return {};
    QString target = parts.at(1);
    // QUrl leaves "+" as it is, while form encoding uses it for a space: `a+b` becomes `a b`, and
    // a real plus sent as `%2B` is kept.
    target.replace(QLatin1Char('+'), QStringLiteral("%20"));
    const QUrl url(QStringLiteral("http://127.0.0.1") + target, QUrl::StrictMode);
    if (!url.isValid() || url.path(QUrl::FullyDecoded) != QLatin1String(path)) return {};
    std::optional<QString> host;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).toLower().startsWith(QLatin1String("host:"))) {
            host = lines.at(i).mid(5).trimmed().toLower();
            break;
        }
    }
    if (!host || *host != expectedHost.toLower()) return {};
    // Taken still encoded, because decoding the whole query first would turn a `%26` inside a
    // value into a separator.
    const QList<LoopbackQueryItem> items = loopbackQueryItems(url.query(QUrl::FullyEncoded));
    const LoopbackQueryItem *state = loopbackFirst(items, QStringLiteral("state"));
    if (!state || !state->value || *state->value != expectedState) return {RequestKind::wrongState, {}};
    const LoopbackQueryItem *code = loopbackFirst(items, QStringLiteral("code"));
    if (code && code->value && !code->value->isEmpty()) return {RequestKind::code, *code->value};
    std::optional<QString> error;
    const LoopbackQueryItem *description = loopbackFirst(items, QStringLiteral("error_description"));
    if (description && description->value) {
        error = description->value;
    } else if (const LoopbackQueryItem *plain = loopbackFirst(items, QStringLiteral("error"))) {
        error = plain->value;
    }
    if (error && !error->isEmpty()) return {RequestKind::hubError, *error};
    return {};
}

QString KestranoLoopbackReturn::escape(const QString &text)
{
    QString out = text;
    // The ampersand goes first; replaced later, it would turn the `&lt;` made for "<" into
    // `&amp;lt;`.
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

QString KestranoLoopbackReturn::page(Page which, const QString &appName)
{
    // The name is put into HTML as text, so it is escaped once here before any title or paragraph
    // uses it.
    const QString name = escape(appName);
    QString title;
    QString paragraph;
    QString bodyClass = QStringLiteral("warn");
    QString mark;
    switch (which) {
    case Page::signedIn:
        title = QStringLiteral("You\u2019re signed in to ") + name;
        paragraph = QStringLiteral("You can close this tab and go back to ") + name + QLatin1Char('.');
        bodyClass = QStringLiteral("ok");
        mark = QStringLiteral("M14 23.5l6 6 11-13");
        break;
    case Page::failed:
        title = QStringLiteral("Sign-in didn\u2019t finish");
        paragraph = QStringLiteral("Go back to ") + name +
                    QStringLiteral(" and choose Continue with Kestrano again.");
        mark = QStringLiteral("M16 16l13 13M29 16L16 29");
        break;
    case Page::notThisWindow:
        title = QStringLiteral("This link isn\u2019t for this sign-in");
        paragraph = QStringLiteral("Go back to ") + name + QStringLiteral(" and start the sign-in there.");
        mark = QStringLiteral("M22.5 14v10M22.5 30v.5");
        break;
    }
    // A single arg() call fills all the places together, so a "%1" inside the application's name
    // stays plain text. The script at the end replaces the address in the tab and its history
    // entry, which removes the code and state from both.
    return QStringLiteral(
               "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
               "<meta name=\"color-scheme\" content=\"light dark\">"
               "<meta name=\"referrer\" content=\"no-referrer\">"
               "<title>%1</title><style>%2</style></head>"
               "<body class=\"%3\"><main>"
               "<svg viewBox=\"0 0 45 45\" aria-hidden=\"true\"><circle cx=\"22.5\" cy=\"22.5\" r=\"22.5\"/>"
               "<path d=\"%4\"/></svg><h1>%1</h1><p>%5</p><footer>Kestrano account</footer></main>"
               "<script>history.replaceState(null,\"\",\"/kestrano-auth\")</script></body></html>")
        .arg(title, QString::fromLatin1(loopbackStyle), bodyClass, mark, paragraph);
}

} // namespace tessel
