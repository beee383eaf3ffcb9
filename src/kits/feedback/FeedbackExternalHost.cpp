/*
 * Cuts standard input into JSON lines in `receive` and hands each object to `externalHostHandle`,
 * which configures the hub, opens the composer or settles a waiting snapshot request. Requests,
 * the ready event and log lines share standard output. One state object holds the owner's process
 * id, the unfinished input line and the waiting requests, matched to their answers by id. `begin`
 * records the parent process as owner before `run` starts reading; a config line may name another.
 * The window functions use that id to find or activate the owner's front window.
 */
#include "kits/feedback/FeedbackExternalHost.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackComposerWindow.h"
#include "kits/feedback/FeedbackReporter.h"
#include "kits/feedback/FeedbackScreenshotWatcher.h"
#include "platform/Activation.h"
#include "platform/UrlHandoff.h"
#include "platform/WindowHints.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <unistd.h>

namespace tessel::FeedbackExternalHost {

namespace {
// Looks at the stored type, not at whether a conversion works, because `QVariant` would also turn
// the text "12" or a bool into a number.
bool externalHostIsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Host mode's state; main thread.
struct ExternalHostState
{
    // Doubles as the hosting flag: `isHosting` is true once this holds a value.
    std::optional<qint32> ownerPID;
    // Bytes after the last line feed, kept until the rest of their line arrives.
    QByteArray buffer;
    bool dropping = false; // inside a line that went over the limit
    // Whichever comes first, the answer or the timeout, takes the entry out before calling it, so
    // a callback cannot run twice.
    QMap<int, std::function<void(std::optional<QByteArray>)>> waiting;
    int nextID = 0;
};

ExternalHostState &externalHost()
{
    static ExternalHostState state;
    return state;
}

void externalHostWrite(const QJsonObject &message)
{
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (line.isEmpty()) return;
    line.append('\n');
    qint64 written = 0;
    // A pipe may accept part of a line, so the loop goes on from the first unwritten byte and
    // tries again after a signal; other errors end the attempt without a report.
    while (written < line.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, line.constData() + written, size_t(line.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += n;
    }
}

// A JSON number that is a whole number within 32 bits.
std::optional<qint32> externalHostInt32(const QJsonValue &value)
{
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // 3.0 passes, 3.5 fails the floor test and 2147483648 the upper limit. The range has to be
    // checked before the cast, since converting a double that does not fit is undefined.
    if (std::floor(number) != number || number < std::numeric_limits<qint32>::min() ||
        number > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(number);
}

void externalHostConfigure(const QJsonObject &config)
{
    const auto text = [&config](const char *key) { return config.value(QLatin1String(key)); };
    Feedback::configure([&text](FeedbackConfiguration &configuration) {
        // The two keys are taken whenever they are strings, even empty ones. Name, version and
        // build must hold text: a missing or non-string value reads as empty here and leaves the
        // present one.
        if (text("appKey").isString()) configuration.appKey = text("appKey").toString();
        if (text("ingestKey").isString()) configuration.ingestKey = text("ingestKey").toString();
        if (const QString name = text("productName").toString(); !name.isEmpty())
            configuration.productName = name;
        if (const QString version = text("version").toString(); !version.isEmpty())
            configuration.version = version;
        if (const QString build = text("build").toString(); !build.isEmpty()) configuration.build = build;
        configuration.snapshotProvider = [](FeedbackConfiguration::DataCompletion done) {
            // The provider may be asked from any thread; the request goes out on the main thread.
            QMetaObject::invokeMethod(
                qApp, [done = std::move(done)] { requestSnapshot(done); }, Qt::QueuedConnection);
        };
    });
    // 0 and 1 are no owner of ours, and a number outside 32 bits no process id: the owner stays.
    if (const auto owner = externalHostInt32(config.value(QStringLiteral("ownerPID"))); owner && *owner > 1)
        externalHost().ownerPID = *owner;
    FeedbackScreenshotWatcher &watcher = FeedbackReporter::shared().watcher();
    // Set even when the config names no valid owner; the watcher then gets the one already held,
    // at first the parent process.
    watcher.ownerPID = externalHost().ownerPID;
    watcher.onOwnerResigned = [] {
        FeedbackReporter::shared().dismiss(QStringLiteral("owner went to the background"));
    };
    FeedbackReporter::activate();
    // Goes out last, so an owner that waits for it knows its settings have been applied.
    externalHostWrite({{QStringLiteral("event"), QStringLiteral("ready")}});
}

void externalHostHandle(const QJsonObject &message)
{
    // The order decides when a line carries several members: one with both a config and a command
    // just configures.
    if (message.value(QStringLiteral("config")).isObject()) {
        externalHostConfigure(message.value(QStringLiteral("config")).toObject());
        return;
    }
    if (message.value(QStringLiteral("cmd")).toString() == QStringLiteral("compose") &&
        message.value(QStringLiteral("cmd")).isString()) {
        compose();
        return;
    }
    const std::optional<qint32> id = externalHostInt32(message.value(QStringLiteral("id")));
    if (!id) return;
    auto &waiting = externalHost().waiting;
    const auto pending = waiting.find(*id);
    // No entry means the answer came after its timeout, repeats an earlier one or carries an id
    // that was not issued.
    if (pending == waiting.end()) return;
    // Copied out and erased before the call, so `done` may start a new request without upsetting
    // the map or this iterator.
    const auto done = pending.value();
    waiting.erase(pending);
    std::optional<QByteArray> picture;
    const QJsonValue snapshot = message.value(QStringLiteral("snapshot"));
    // A missing, non-text or badly encoded picture still settles the request, with none, instead
    // of leaving it to the timeout.
    if (snapshot.isString()) {
        const auto decoded = QByteArray::fromBase64Encoding(snapshot.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) picture = *decoded;
    }
    done(picture);
}

void externalHostLine(const QByteArray &line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return;
    externalHostHandle(document.object());
}

std::optional<qint64> externalHostInteger(const QVariantMap &entry, const char *key)
{
    const QVariant value = entry.value(QString::fromLatin1(key));
    if (!externalHostIsNumber(value)) return std::nullopt;
    return qint64(value.toDouble());
}
} // namespace

std::optional<QRectF> frontWindowFrame(const QList<QVariantMap> &windows, qint32 ownerPID,
                                       double primaryScreenHeight)
{
    for (const QVariantMap &entry : windows) {
        // An absent or non-numeric value gives an empty optional, which equals no number, so this
        // test and the next also skip incomplete entries.
        if (externalHostInteger(entry, ownerPIDKey) != qint64(ownerPID)) continue;
        if (externalHostInteger(entry, layerKey) != qint64(0)) continue;
        const QVariant alpha = entry.value(QString::fromLatin1(alphaKey));
        // A missing alpha counts as visible; one that is present must be a number above 0.
        if (alpha.isValid() && (!externalHostIsNumber(alpha) || alpha.toDouble() <= 0)) continue;
        const QVariant boundsValue = entry.value(QString::fromLatin1(boundsKey));
        if (boundsValue.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap bounds = boundsValue.toMap();
        const QVariant x = bounds.value(QStringLiteral("X"));
        const QVariant y = bounds.value(QStringLiteral("Y"));
        const QVariant width = bounds.value(QStringLiteral("Width"));
        const QVariant height = bounds.value(QStringLiteral("Height"));
        if (!externalHostIsNumber(x) || !externalHostIsNumber(y) || !externalHostIsNumber(width) ||
            !externalHostIsNumber(height))
            continue;
        if (width.toDouble() < minimumWidth || height.toDouble() < minimumHeight) continue;
        // Turns the y axis over: on a screen 1080 high, a window 300 high whose top is at 100 gets
        // its bottom edge at 1080 - 100 - 300 = 680.
        return QRectF(x.toDouble(), primaryScreenHeight - y.toDouble() - height.toDouble(), width.toDouble(),
                      height.toDouble());
    }
    return std::nullopt;
}

QByteArray logLine(const QString &text)
{
    QJsonObject object;
    object.insert(QStringLiteral("log"), text);
    // JSON escapes line feeds inside the text, so a log text of several lines still travels as one
    // protocol line.
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (line.isEmpty()) return {};
    line.append('\n');
    return line;
}

std::function<void(const QString &)> logHandler()
{
    return [](const QString &text) {
        const QByteArray line = logLine(text);
        if (line.isEmpty()) return;
        // One write per line, so lines from several threads never interleave within a line.
        [[maybe_unused]] const ssize_t written =
            ::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
    };
}

} // namespace tessel::FeedbackExternalHost

namespace tessel::FeedbackExternalHost {

void begin()
{
    Activation::shared().setPolicy(Activation::Policy::accessory);
    externalHost().ownerPID = qint32(::getppid());
    Feedback::configure(
        [](FeedbackConfiguration &configuration) { configuration.logHandler = logHandler(); });
}

void receive(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        std::exit(0);
    }
    ExternalHostState &state = externalHost();
    qsizetype start = 0;
    // Skips the rest of an oversized line. If its line feed is at index 2 of this chunk, reading
    // resumes at index 3 with a fresh line; without a line feed the whole chunk goes.
    if (state.dropping) {
        const qsizetype end = bytes.indexOf('\n');
        if (end < 0) return;
        state.dropping = false;
        start = end + 1;
    }
    state.buffer.append(bytes.constData() + start, bytes.size() - start);
    qsizetype feed;
    // One chunk may finish several lines or none: "a\nb\nc" handles "a" and "b" and leaves "c" in
    // the buffer for the next call.
    while ((feed = state.buffer.indexOf('\n')) >= 0) {
        const QByteArray line = state.buffer.left(feed);
        state.buffer.remove(0, feed + 1);
        // Catches a long line whose line feed came with the bytes that took it over the limit; the
        // check after the loop catches one still open.
        if (line.size() > maximumLineBytes) continue;
        externalHostLine(line);
    }
    // Keeps an endless line from growing the buffer without bound; `dropping` carries the skip
    // over to later calls.
    if (state.buffer.size() > maximumLineBytes) {
        state.buffer.clear();
        state.dropping = true;
    }
}

void run()
{
    begin();
    UrlHandoff &handoff = UrlHandoff::shared();
    if (handoff.listen()) QObject::connect(&handoff, &UrlHandoff::reopenRequested, qApp, [] { reopen(); });
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp, [input] {
        char chunk[65536];
        // One read for each readiness signal: the notifier fires again while data remains, so
        // other events get their turn between chunks.
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0) {
            // Neither error means the input has ended; the next signal reads again.
            if (errno == EINTR || errno == EAGAIN) return;
            input->setEnabled(false);
            std::exit(0);
        }
        // At the end of the input `read` returns 0, and the empty array made from it tells
        // `receive` to exit.
        receive(QByteArray(chunk, qsizetype(n)));
    });
    QCoreApplication::exec();
    // `run` is declared `noreturn`, so it has to end the process itself once the loop returns.
    std::exit(0);
}

bool isHosting()
{
    return externalHost().ownerPID.has_value();
}

std::optional<qint32> ownerPID()
{
    return externalHost().ownerPID;
}

QList<QVariantMap> windowList()
{
    QList<QVariantMap> list;
    for (const WindowHints::ClientWindow &window : WindowHints::clientWindowsFrontToBack()) {
        QVariantMap entry;
        // An unknown process id or alpha is left out instead of given a default, so readers can
        // tell "unknown" from a real 0.
        if (window.pid) entry.insert(QString::fromLatin1(ownerPIDKey), *window.pid);
        entry.insert(QString::fromLatin1(layerKey), window.layer);
        if (window.alpha) entry.insert(QString::fromLatin1(alphaKey), *window.alpha);
        entry.insert(QString::fromLatin1(boundsKey),
                     QVariantMap{{QStringLiteral("X"), window.frame.x()},
                                 {QStringLiteral("Y"), window.frame.y()},
                                 {QStringLiteral("Width"), window.frame.width()},
                                 {QStringLiteral("Height"), window.frame.height()}});
        // `frontWindowFrame` does not read this key; `returnToOwner` needs it to say which window
        // to activate.
        entry.insert(QStringLiteral("window"), window.id);
        list.append(entry);
    }
    return list;
}

std::optional<QRectF> ownerWindowFrame()
{
    const std::optional<qint32> owner = externalHost().ownerPID;
    if (!owner) return std::nullopt;
    QScreen *primary = QGuiApplication::primaryScreen();
    return frontWindowFrame(windowList(), *owner, primary ? primary->geometry().height() : 0);
}

void returnToOwner()
{
    const std::optional<qint32> owner = externalHost().ownerPID;
    // Signal 0 delivers nothing and just tests whether the process exists and may be signalled.
    if (!owner || ::kill(*owner, 0) != 0) return;
    // Takes the frontmost match at layer 0 without the size and alpha tests of `frontWindowFrame`,
    // so a small owner window can get the focus too.
    for (const QVariantMap &entry : windowList()) {
        if (entry.value(QString::fromLatin1(ownerPIDKey)).toLongLong() != *owner) continue;
        if (entry.value(QString::fromLatin1(layerKey)).toInt() != 0) continue;
        WindowHints::requestActivation(entry.value(QStringLiteral("window")).toUInt());
        return;
    }
}

void requestSnapshot(std::function<void(std::optional<QByteArray>)> done)
{
    ExternalHostState &state = externalHost();
    // Ids start at 1 and go up with each request, so a late answer to request 1 cannot settle
    // request 2.
    const int id = ++state.nextID;
    state.waiting.insert(id, std::move(done));
    externalHostWrite({{QStringLiteral("want"), QStringLiteral("snapshot")}, {QStringLiteral("id"), id}});
    // The timer is not cancelled when an answer arrives; it then finds no entry and does nothing.
    // It also settles a request that could not be written.
    QTimer::singleShot(snapshotTimeoutMs, qApp, [id] {
        auto &waiting = externalHost().waiting;
        const auto pending = waiting.find(id);
        if (pending == waiting.end()) return;
        const auto late = pending.value();
        waiting.erase(pending);
        late(std::nullopt);
    });
}

void compose()
{
    // The window opens from the callback, so an owner that does not answer delays the composer
    // until the timeout but does not prevent it.
    requestSnapshot([](std::optional<QByteArray> picture) {
        FeedbackComposerWindow::present(FeedbackIntent::idea, picture);
    });
}

void reopen()
{
    if (FeedbackComposerWindow::isOpen()) {
        // Asks for no picture, since `present` would not use it now, and the window comes forward
        // without waiting for the owner.
        FeedbackComposerWindow::present(FeedbackIntent::idea, std::nullopt);
        return;
    }
    compose();
}

} // namespace tessel::FeedbackExternalHost
