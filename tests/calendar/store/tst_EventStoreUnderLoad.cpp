// The event store's reads give the same instances however the machine is doing: a home of 10,000
// events in eight calendars beside a subscription-style file of 3,000 mixed events, read two years wide
// on a quiet machine, then with six threads pinned to two cores beside four busy loops, then with the
// reading process stopped for 400 ms of every 500 (as a starved or suspended machine is). Each read
// holds exactly the instances the files schedule, counted here from how they were written.
#include "calendar/store/EventStore.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QTest>
#include <QTimeZone>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::VdirFixture;

namespace {
const QDateTime loadFrom(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
const QDateTime loadTo = loadFrom.addYears(2);

QByteArray loadUtc(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray loadEvent(const QByteArray &uid, const QByteArray &lines)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + uid + "\r\n" + lines +
           "END:VEVENT\r\n";
}

QByteArray loadCalendar(const QByteArray &events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//load//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// A start well inside the two years read: every series below ends inside them too.
QDateTime loadStart(int i)
{
    return loadFrom.addDays(10 + i % 300).addSecs(3600 * (7 + i % 11) + 900 * (i % 4));
}

// One event of the home, and how many instances it has in the two years read. Nine in ten are
// one-off meetings; the rest weekly series with a date left out, daily series with a COUNT, monthly
// series in Berlin until a date, and all-day series.
qint64 loadHomeEvent(int i, QByteArray *text)
{
    const QByteArray uid = "home-" + QByteArray::number(i);
    const QDateTime start = loadStart(i);
    switch (i % 40) {
    case 1: // weekly, 20 times, one left out
        *text = loadEvent(uid, "DTSTART:" + loadUtc(start) +
                                   "\r\nDURATION:PT30M\r\nRRULE:FREQ=WEEKLY;COUNT=20\r\n" +
                                   "EXDATE:" + loadUtc(start.addDays(14)) + "\r\n");
        return 19;
    case 2: // daily, 30 times
        *text = loadEvent(uid, "DTSTART:" + loadUtc(start) +
                                   "\r\nDURATION:PT15M\r\nRRULE:FREQ=DAILY;COUNT=30\r\n");
        return 30;
    case 3: { // monthly on its day in Berlin, 12 times by UNTIL
        const QDateTime berlin = start.toTimeZone(QTimeZone("Europe/Berlin"));
        const QByteArray wall = berlin.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
        const int day = berlin.date().day();
        *text = loadEvent(uid, "DTSTART;TZID=Europe/Berlin:" + wall +
                                   "\r\nDURATION:PT1H\r\nRRULE:FREQ=MONTHLY;UNTIL=" +
                                   loadUtc(start.addMonths(11).addDays(1)) + "\r\n");
        // A month without the day (the 29th to the 31st) has no instance.
        qint64 n = 0;
        for (int m = 0; m < 12; ++m)
            if (berlin.date().addMonths(m).day() == day) ++n;
        return n;
    }
    case 4: // all day, every other week, 10 times
        *text = loadEvent(
            uid, "DTSTART;VALUE=DATE:" + start.date().toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                     "\r\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=10\r\n");
        return 10;
    default:
        *text = loadEvent(uid,
                          "DTSTART:" + loadUtc(start) + "\r\nDTEND:" + loadUtc(start.addSecs(3600)) + "\r\n");
        return 1;
    }
}

// The subscription file: 600 weekly series with two dates left out (30 weeks by UNTIL), 400 daily
// series with a COUNT, 2,000 one-off events, in one file.
qint64 loadSubscription(QByteArray *text)
{
    QByteArray events;
    qint64 total = 0;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray uid = "sub-" + QByteArray::number(i);
        const QDateTime start = loadStart(i * 7 + 3);
        if (i < 600) {
            events += loadEvent(
                uid, "DTSTART:" + loadUtc(start) + "\r\nDURATION:PT45M\r\nRRULE:FREQ=WEEKLY;UNTIL=" +
                         loadUtc(start.addDays(7 * 29)) + "\r\nEXDATE:" + loadUtc(start.addDays(7)) +
                         "\r\nEXDATE:" + loadUtc(start.addDays(70)) + "\r\n");
            total += 28;
        } else if (i < 1000) {
            events += loadEvent(uid, "DTSTART:" + loadUtc(start) +
                                         "\r\nDURATION:PT30M\r\nRRULE:FREQ=DAILY;COUNT=30\r\n");
            total += 30;
        } else {
            events += loadEvent(uid, "DTSTART:" + loadUtc(start) + "\r\nDURATION:PT1H\r\n");
            total += 1;
        }
    }
    *text = loadCalendar(events);
    return total;
}

// What a read answered, comparable across reads: each instance's event id and start, in order.
QStringList loadKeys(const QList<EventRecord> &records)
{
    QStringList out;
    out.reserve(records.size());
    for (const EventRecord &r : records)
        out.append(r.eventID + QLatin1Char('@') + QString::number(r.start.toMSecsSinceEpoch()));
    return out;
}

// Pins every thread of this process (and those it makes from now on) to the processors in `cpus`.
void loadPinTo(const cpu_set_t &cpus)
{
    for (const QString &task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(pid_t(task.toInt()), sizeof(cpus), &cpus);
}

// Set in a stopper when it is asked to end.
volatile sig_atomic_t loadStopperAsked = 0;

extern "C" void loadStopperEnd(int)
{
    loadStopperAsked = 1;
}

// In a child just made: ends with this process (the thread that made it), so that a test killed on
// its way leaves no busy loop running, nor a stopper stopping whatever process takes its number next.
void loadChildEndsWithParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
}

// Child processes that load the processors or stop this one; gone with the object.
class LoadChildren
{
public:
    // Ends each child and waits for it. A busy loop is killed. A stopper is asked to end instead: on
    // another processor it could stop this process between a kill and its death, and nothing would
    // ever let it go on. Asked, it ends its round, lets this process go on and only then ends.
    ~LoadChildren()
    {
        for (const pid_t pid : m_loops)
            kill(pid, SIGKILL);
        for (const pid_t pid : m_stoppers)
            kill(pid, SIGTERM);
        for (const auto *pids : {&m_loops, &m_stoppers})
            for (const pid_t pid : *pids)
                waitpid(pid, nullptr, 0);
    }
    void busyLoop()
    {
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            loadChildEndsWithParent(parent);
            volatile quint64 n = 0;
            for (;;)
                n = n + 1;
        }
        m_loops.push_back(pid);
    }
    // Stops `target` for 400 ms of every 500 until it goes. The request to end is held back until the
    // stopper's own handler stands in place of the test framework's.
    void stopper(pid_t target)
    {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigset_t before;
        pthread_sigmask(SIG_BLOCK, &term, &before);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0) {
            loadChildEndsWithParent(parent);
            struct sigaction end = {};
            end.sa_handler = loadStopperEnd;
            sigaction(SIGTERM, &end, nullptr);
            pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
            while (!loadStopperAsked) {
                kill(target, SIGSTOP);
                usleep(400000);
                kill(target, SIGCONT);
                usleep(100000);
            }
            kill(target, SIGCONT);
            _exit(0);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        m_stoppers.push_back(pid);
    }

private:
    std::vector<pid_t> m_loops;
    std::vector<pid_t> m_stoppers;
};
} // namespace

class tst_EventStoreUnderLoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void busyMachineReadsTheSame();
    void stoppedProcessReadsTheSame();
    void yearThenWeekAgrees();

private:
    [[nodiscard]] QStringList readFresh(int threads, const QDateTime &from, const QDateTime &to) const;

    std::unique_ptr<test::TempHome> m_home;
    qint64 m_expected = 0;
    QStringList m_quiet;
    cpu_set_t m_cpus;
};

QStringList tst_EventStoreUnderLoad::readFresh(int threads, const QDateTime &from, const QDateTime &to) const
{
    EventStore store;
    store.setThreads(threads);
    return loadKeys(store.events(from, to));
}

void tst_EventStoreUnderLoad::initTestCase()
{
    sched_getaffinity(0, sizeof(m_cpus), &m_cpus);
    m_home = std::make_unique<test::TempHome>();
    const QString account = EventStore::mainRoot() + QStringLiteral("/ann.lee@example.com/");
    for (int i = 0; i < 10000; ++i) {
        QByteArray event;
        m_expected += loadHomeEvent(i, &event);
        QVERIFY(VdirFixture::write(account + QStringLiteral("cal-%1/home-%2.ics").arg(i % 8).arg(i),
                                   loadCalendar(event)));
    }
    QByteArray subscription;
    m_expected += loadSubscription(&subscription);
    QVERIFY(VdirFixture::write(account + QStringLiteral("subscribed/feed.ics"), subscription));
    m_quiet = readFresh(1, loadFrom, loadTo);
    QCOMPARE(qint64(m_quiet.size()), m_expected);
}

void tst_EventStoreUnderLoad::cleanupTestCase()
{
    loadPinTo(m_cpus);
    m_home.reset();
}

void tst_EventStoreUnderLoad::busyMachineReadsTheSame()
{
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, pinned = 0; cpu < CPU_SETSIZE && pinned < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &m_cpus)) continue;
        CPU_SET(cpu, &two);
        ++pinned;
    }
    loadPinTo(two);
    {
        LoadChildren load;
        for (int i = 0; i < 4; ++i)
            load.busyLoop();
        for (int round = 0; round < 3; ++round)
            QCOMPARE(readFresh(6, loadFrom, loadTo), m_quiet);
    }
    loadPinTo(m_cpus);
}

void tst_EventStoreUnderLoad::stoppedProcessReadsTheSame()
{
    // Stopped, this process stays out of the group of the program running the tests: the kernel hangs
    // up every process of an orphaned group (as one whose runner was started detached is) that holds a
    // stopped process, when another process's end leaves it so. Its own group is not orphaned while
    // the parent that started it, in another group of the same session, runs.
    const pid_t runnerGroup = getpgrp();
    if (runnerGroup != getpid()) QCOMPARE(setpgid(0, 0), 0);
    QStringList read;
    {
        LoadChildren stopper;
        stopper.stopper(getpid());
        read = readFresh(6, loadFrom, loadTo);
    }
    if (runnerGroup != getpid()) setpgid(0, runnerGroup);
    QCOMPARE(read, m_quiet);
}

void tst_EventStoreUnderLoad::yearThenWeekAgrees()
{
    EventStore store;
    store.setThreads(6);
    const QDateTime weekFrom = loadFrom.addDays(120);
    (void)store.events(loadFrom, loadFrom.addYears(1));
    const QStringList week = loadKeys(store.events(weekFrom, weekFrom.addDays(7)));
    QVERIFY(!week.isEmpty());
    QCOMPARE(week, readFresh(1, weekFrom, weekFrom.addDays(7)));
}

QTEST_GUILESS_MAIN(tst_EventStoreUnderLoad)
#include "tst_EventStoreUnderLoad.moc"
