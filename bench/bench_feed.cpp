// Prints how long the account feed takes to ingest an events answer of 50, 200 and 1000 events (each
// event judged by the rules for its join link), and the wall time of one full refresh cycle (keyring
// trade, settings and events pulls, cloud rows) against local fake services on 127.0.0.1.

#include "kits/account/KestranoAccountGate.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/SessionVault.h"
#include "platform/Keychain.h"
#include "platform/MemoryKeychain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace tessel;
using namespace tessel::menubar;

namespace {

// Starts are ten minutes apart and each event lasts thirty, so up to three overlap. With 1000
// events the last one starts 599,400 seconds after `now`, just under seven days. Even events carry
// their link in a field of its own; odd ones bury it in the free text of `where`, so both forms
// are ingested in equal number.
QJsonArray benchEvents(int count, const QDateTime &now)
{
    QJsonArray events;
    for (int i = 0; i < count; ++i) {
        QJsonObject event{{QStringLiteral("id"), QStringLiteral("evt-%1").arg(i)},
                          {QStringLiteral("title"), QStringLiteral("Meeting %1").arg(i)},
                          {QStringLiteral("start"), now.addSecs(600 * i).toString(Qt::ISODate)},
                          {QStringLiteral("end"), now.addSecs(600 * i + 1800).toString(Qt::ISODate)},
                          {QStringLiteral("calendarName"), QStringLiteral("Work")},
                          {QStringLiteral("calendarColor"), QStringLiteral("#5B8DEF")},
                          {QStringLiteral("layer"), QStringLiteral("online")},
                          {QStringLiteral("attendeeCount"), 3}};
        if (i % 2 == 0)
            event.insert(QStringLiteral("meetLink"),
                         QStringLiteral("https://meet.google.com/abc-defg-%1").arg(i));
        else
            event.insert(QStringLiteral("where"),
                         QStringLiteral("Room %1, https://zoom.us/j/%1").arg(1000 + i));
        events.append(event);
    }
    return events;
}

// A tiny HTTP/1.1 responder: every request gets the body its path maps to, then the connection closes.
class BenchServer : public QTcpServer
{
public:
    // Keyed by path without the query. It is looked up at each request, so answers may be added
    // after the server has started listening.
    QHash<QString, QByteArray> answers;
    // Port 0 lets the system pick a free port, so two servers can run side by side; `base()`
    // depends on listening having begun here.
    BenchServer() { listen(QHostAddress::LocalHost, 0); }
    [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        // A request may arrive in several pieces. The lambda shares this buffer across `readyRead`
        // signals, and it lives as long as the connection does.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0) return;
            const QList<QByteArray> head = buffer->left(headEnd).split('\n');
            qsizetype length = 0;
            // Splitting at the line feed leaves a carriage return on each line, which `trimmed()`
            // removes before the number is read. Without the header the length stays 0.
            for (const QByteArray &line : head)
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The 4 is the blank line that ends the head. A head of 120 bytes with a
            // Content-Length of 30 is answered only once 154 bytes are in.
            if (buffer->size() < headEnd + 4 + length) return;
            // "GET /api/calendar/events?x=1 HTTP/1.1" yields "/api/calendar/events". An unlisted
            // path still gets a 200, with an empty object.
            const QString path =
                QString::fromLatin1(head.first().split(' ').value(1)).section(QLatin1Char('?'), 0, 0);
            const QByteArray body = answers.value(path, QByteArrayLiteral("{}"));
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Closing waits until the written bytes have gone out; `disconnected` then frees the
            // socket.
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // The home and XDG paths are redirected before the application object and the feeds exist, so
    // that nothing they look up there leads to the user's own files.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QCoreApplication app(argc, argv);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    for (const int count : {50, 200, 1000}) {
        const QJsonArray events = benchEvents(count, now);
        // A new feed for each count, so the 200-event figure does not start from the state left by
        // the 50-event one.
        CalendarFeed feed;
        feed.ingest(events, std::nullopt); // warm the rules engine
        QList<double> runs;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer timer;
            timer.start();
            feed.ingest(events, std::nullopt);
            runs.append(double(timer.nsecsElapsed()) / 1e6);
        }
        // Seven sorted runs put the median at index 3.
        std::sort(runs.begin(), runs.end());
        std::printf("ingest %4d events: median %8.2f ms  (min %.2f, max %.2f)\n", count, runs.at(3),
                    runs.first(), runs.last());
    }

    // The backend is replaced before the key is added, so the bench key does not go to the
    // desktop's keychain.
    Keychain::setBackend(std::make_shared<MemoryKeychain>());
    Keychain::add(KeychainItem{QStringLiteral("app.kestrano.keyring"), QStringLiteral("keyring"),
                               QStringLiteral("KESTRANO01.app.kestrano.keyring")},
                  "kes_bench-keyring");
    KestranoAccountGate::openForTheRunningApp();
    SessionVault::allowed = true;
    // Both servers live on this thread and answer from its event loop, so the cycle times include
    // their own work.
    BenchServer hub;
    BenchServer web;
    hub.answers.insert(QStringLiteral("/native/web-handoff"), R"({"sso_token":"sso-bench"})");
    web.answers.insert(QStringLiteral("/auth/kestrano/keyring"),
                       R"({"sess":"sess-bench","email":"bench@example.com","exp":0})");
    web.answers.insert(QStringLiteral("/api/calendar/prefs"), R"({"prefs":{"alerts":{"lead":2}}})");
    // The events body is serialised once here, outside the timed cycles.
    web.answers.insert(QStringLiteral("/api/calendar/events"),
                       QJsonDocument(QJsonObject{{QStringLiteral("events"), benchEvents(200, now)}})
                           .toJson(QJsonDocument::Compact));
    // The ports are known only once the servers listen, and the addresses are set before the feed
    // is made.
    qputenv("TESSEL_WEB_URL", web.base().toUtf8());
    qputenv("TESSEL_HUB_URL", hub.base().toUtf8());

    CalendarFeed feed;
    QEventLoop loop;
    // Connected before the first `refresh()`. The signal has to come after `refresh()` returns,
    // since `quit()` has no effect on a loop that is not yet running.
    QObject::connect(&feed, &CalendarFeed::cycleFinished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    feed.refresh();
    loop.exec();
    const double traded = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    // The same feed runs again with the session the first cycle left, so the two figures can be
    // compared.
    feed.refresh();
    loop.exec();
    const double stored = double(timer.nsecsElapsed()) / 1e6;
    // The sign-in state is read after both cycles and printed, so a figure taken without a session
    // shows as such.
    std::printf("full cycle with keyring trade, 200 events and cloud rows: %.1f ms (%s)\n", traded,
                feed.signIn().signedIn() ? "signed in" : "NOT signed in");
    std::printf("cycle with the stored session, 200 events: %.1f ms (%lld events shown)\n", stored,
                static_cast<long long>(feed.events().size()));
    return 0;
}
