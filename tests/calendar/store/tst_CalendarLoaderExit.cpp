// The process ends while the calendar store's worker is still reading: the worker is stopped
// before the application and the statics its reads use are torn down, so the exit is quiet and
// clean. The ending runs in a child process (this executable with "--quit-while-loading"), since
// what is checked happens after its main returns.
#include "calendar/store/CalendarLoader.h"
#include "calendar/store/EventStore.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {

const char *const quitSwitch = "--quit-while-loading";
constexpr int childFault = 3;

QDateTime berlinDay(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone("Europe/Berlin"));
}

// Events whose titles, places and notes go through every attendance pattern.
bool writeTree(const QString &root)
{
    bool ok = true;
    for (int c = 0; c < 4; ++c) {
        const QString folder = root + QStringLiteral("/ann.lee@example.com/cal%1/").arg(c);
        ok &= test::VdirFixture::write(folder + QStringLiteral("displayname"),
                                       QStringLiteral("Bo's tasks %1\n").arg(c).toUtf8());
        for (int i = 0; i < 150; ++i) {
            const QDate day = QDate(2026, 3, 1).addDays(i % 28);
            const QByteArray text =
                QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                               "BEGIN:VEVENT\r\nUID:e%1-%2@example.com\r\n"
                               "DTSTAMP:20260101T000000Z\r\n"
                               "DTSTART;TZID=Europe/Berlin:%3T%4\r\n"
                               "DURATION:PT45M\r\n"
                               "SUMMARY:Webinar with Ann and Bo to Berlin %2 (TENTATIVE)\r\n"
                               "LOCATION:https://zoom.us/j/%2\r\n"
                               "DESCRIPTION:Trip: Lisbon\\nTravelers: Ann\\nbirthday\r\n"
                               "END:VEVENT\r\nEND:VCALENDAR\r\n")
                    .arg(c)
                    .arg(i)
                    .arg(day.toString(QStringLiteral("yyyyMMdd")))
                    .arg(QString::asprintf("%02d%02d00", 8 + i % 10, i % 60))
                    .toUtf8();
            ok &= test::VdirFixture::write(folder + QStringLiteral("e%1.ics").arg(i), text);
        }
    }
    return ok;
}

// Any warning about a torn-down pattern is the fault: it is reported and the child ends at once
// with its own exit code (the default handler would only print it).
void failOnInvalidPattern(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    if (message.contains(QLatin1String("invalid QRegularExpression"))) {
        std::fflush(stderr);
        _exit(childFault);
    }
}

// Made before main, so torn down after the statics the reads make on first use: it holds the
// process in its teardown a while, as a busy machine would, so a worker still reading then runs
// into those statics already destroyed.
struct SlowTeardown
{
    ~SlowTeardown()
    {
        if (armed) QThread::msleep(300);
    }
    bool armed = false;
} slowTeardown;

// The child: many loaders, each with its own memory of past work, so each fetch maps and
// classifies the whole list again on the one worker; once the first answer is back (the reads are
// past parsing and into classification) main returns with the rest still queued or running.
int quitWhileLoading(int argc, char **argv)
{
    qInstallMessageHandler(failOnInvalidPattern);
    slowTeardown.armed = true;
    QCoreApplication app(argc, argv);
    auto events = std::make_shared<EventStore>();
    QStringList ids;
    for (const CalendarRef &c : events->calendars())
        ids.append(c.id);
    if (ids.size() != 4) {
        std::fprintf(stderr, "expected 4 calendars, found %d\n", int(ids.size()));
        return 2;
    }
    std::vector<std::unique_ptr<CalendarLoader>> loaders;
    QObject owner;
    bool first = false;
    bool empty = false;
    for (int i = 0; i < 200; ++i) {
        loaders.push_back(std::make_unique<CalendarLoader>(events));
        loaders.back()->fetch(&owner, ids, berlinDay(2026, 3, 1), berlinDay(2026, 4, 1),
                              [&first, &empty](const CalendarLoader::Fetched &f) {
                                  first = true;
                                  empty = empty || f.list.isEmpty();
                              });
    }
    while (!first)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    if (empty) {
        std::fprintf(stderr, "the fetch read no events\n");
        return 2;
    }
    return 0;
}

} // namespace

class tst_CalendarLoaderExit : public QObject
{
    Q_OBJECT
private slots:
    void quitWhileLoadingIsQuiet();
};

void tst_CalendarLoaderExit::quitWhileLoadingIsQuiet()
{
    test::TempHome home;
    QVERIFY(writeTree(EventStore::mainRoot()));
    // A few rounds: the fault shows whenever the worker outlives main, which every round arranges.
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(quitSwitch)});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray err = child.readAllStandardError();
        QVERIFY2(!err.contains("invalid QRegularExpression"), err.constData());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, err.constData());
        QVERIFY2(child.exitCode() == 0, err.constData());
    }
}

int main(int argc, char **argv)
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    if (argc > 1 && qstrcmp(argv[1], quitSwitch) == 0) return quitWhileLoading(argc, argv);
    QCoreApplication app(argc, argv);
    tst_CalendarLoaderExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CalendarLoaderExit.moc"
