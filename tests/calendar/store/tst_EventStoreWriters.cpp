// Two processes save the same event over and over through the event store, as two running copies of
// the program (or the program and its quick-entry helper) would. Every save that answers success must
// be on disk: the next success builds on it, and the last one is the file. A save that overwrote
// another's success unseen would show as two successes made from the same event. The writers are this
// executable again, started with "--writer"; each says "ready" once its store has read the calendar and
// then waits for a byte on its standard input, which both get at once, so that their saves meet. That
// they met is checked too: each writer's saves, refused ones included, are stamped with the machine's
// monotonic clock, and each writer's first save must come before the other's last.
#include "calendar/store/EventStore.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

namespace {

const char *const writerSwitch = "--writer";
const QByteArray writerReady = "ready\n";
constexpr int writerRounds = 80;
constexpr int writerStartMs = 60000; // a writer's start and first read; only a hang comes near it

QString writersEventFile()
{
    return EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/work/shared.ics");
}

QByteArray writersEvent(const QString &title)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//"
           "EN\r\nBEGIN:VEVENT\r\nUID:shared@example.com\r\n"
           "DTSTAMP:20260101T000000Z\r\nDTSTART:20260305T100000Z\r\nDTEND:20260305T110000Z\r\nSUMMARY:" +
           title.toUtf8() + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// One writer: once the test says go, reads the event afresh, gives it a title of its own and saves it,
// `rounds` times. Each save goes to the log as "<stamp>\t<ok or refused>\t<title it was made from>\t
// <title it wrote>", the stamp in nanoseconds of the monotonic clock, which every process shares.
int writerRun(int argc, char **argv)
{
    if (argc < 5) return 2;
    QCoreApplication app(argc, argv);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const int rounds = QString::fromLocal8Bit(argv[3]).toInt();
    QFile log(QString::fromLocal8Bit(argv[4]));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 3;
    EventStore store;
    store.setThreads(1);
    if (store.calendars().isEmpty()) return 4;
    const QString eventID = store.calendars().first().id + QStringLiteral(":shared.ics");
    std::fwrite(writerReady.constData(), 1, size_t(writerReady.size()), stdout);
    std::fflush(stdout);
    // The go: one byte, sent to both writers together. A test that went away closes the input instead.
    if (std::fgetc(stdin) == EOF) return 6;
    for (int round = 0; round < rounds; ++round) {
        store.rescanRoots(); // the other writer's saves are read now, not when the watcher says so
        std::optional<EventRecord> event = store.event(eventID);
        if (!event) return 5;
        const QString base = event->title;
        event->title = QStringLiteral("%1-%2").arg(name).arg(round);
        const bool saved = store.save(*event, EventStore::Span::thisEvent).ok();
        const qint64 stamp = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
        log.write(QByteArray::number(stamp) + (saved ? "\tok\t" : "\trefused\t") +
                  (base + QLatin1Char('\t') + event->title + QLatin1Char('\n')).toUtf8());
        log.flush();
    }
    return 0;
}

} // namespace

class tst_EventStoreWriters : public QObject
{
    Q_OBJECT
private slots:
    void everySuccessOfTwoWritersIsOnDisk();
};

void tst_EventStoreWriters::everySuccessOfTwoWritersIsOnDisk()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::write(writersEventFile(), writersEvent(QStringLiteral("start"))));
    const QStringList names{QStringLiteral("a"), QStringLiteral("b")};
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString &name : names) {
        auto writer = std::make_unique<QProcess>();
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer->start(QCoreApplication::applicationFilePath(),
                      {QString::fromLatin1(writerSwitch), name, QString::number(writerRounds),
                       home.file(QStringLiteral("log-") + name)});
        writers.push_back(std::move(writer));
    }
    // Both ready, then both go.
    for (const auto &writer : writers) {
        while (!writer->canReadLine())
            QVERIFY2(writer->waitForReadyRead(writerStartMs), "a writer never said it was ready");
        QCOMPARE(writer->readLine(), writerReady);
    }
    for (const auto &writer : writers)
        QCOMPARE(writer->write("g", 1), qint64(1));
    for (const auto &writer : writers)
        QVERIFY(writer->waitForBytesWritten(writerStartMs));
    for (const auto &writer : writers) {
        QVERIFY(writer->waitForFinished(100000));
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
    }

    // Each success, by the title it was made from.
    QHash<QString, QString> madeFrom;
    QHash<QString, int> successesOf;
    QHash<QString, QPair<qint64, qint64>> spanOf; // a writer's first and last save, by the shared clock
    for (const QString &name : names) {
        QFile log(home.file(QStringLiteral("log-") + name));
        QVERIFY(log.open(QIODevice::ReadOnly));
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            const QList<QByteArray> parts = line.split('\t');
            QCOMPARE(parts.size(), 4);
            const qint64 stamp = parts[0].toLongLong();
            QPair<qint64, qint64> &span = spanOf[name];
            if (span.first == 0) span.first = stamp;
            span.second = stamp;
            if (parts[1] != "ok") continue;
            const QString base = QString::fromUtf8(parts[2]);
            QVERIFY2(!madeFrom.contains(base),
                     qPrintable(QStringLiteral("%1 and %2 were both saved over %3; "
                                               "one of them is lost")
                                    .arg(madeFrom.value(base), QString::fromUtf8(parts[3]), base)));
            madeFrom.insert(base, QString::fromUtf8(parts[3]));
            ++successesOf[name];
        }
    }
    // Both wrote, and their saves met: each writer's first save came before the other's last, so the
    // two were saving at the same time rather than one after the other.
    QCOMPARE(int(spanOf.size()), 2);
    QVERIFY(successesOf.value(names[0]) > 0);
    QVERIFY(successesOf.value(names[1]) > 0);
    QVERIFY2(spanOf.value(names[0]).first < spanOf.value(names[1]).second &&
                 spanOf.value(names[1]).first < spanOf.value(names[0]).second,
             "one writer's saves all came after the other's: they never met");
    // The successes form one line from the first title to the file's.
    QString title = QStringLiteral("start");
    int followed = 0;
    while (madeFrom.contains(title)) {
        title = madeFrom.value(title);
        ++followed;
    }
    QCOMPARE(followed, int(madeFrom.size()));
    EventStore store;
    const std::optional<EventRecord> last =
        store.event(store.calendars().first().id + QStringLiteral(":shared.ics"));
    QVERIFY(last);
    QCOMPARE(last->title, title);
}

int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    if (argc > 1 && qstrcmp(argv[1], writerSwitch) == 0) return writerRun(argc, argv);
    QCoreApplication app(argc, argv);
    tst_EventStoreWriters test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_EventStoreWriters.moc"
