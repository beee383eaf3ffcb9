// The process ends after the window's settings facade made its own calendar store: the store goes
// before what it uses is torn down, so the exit is quiet. The ending runs in a child process (this
// executable with "--end-after-the-facade"), since what is checked happens after its main returns.
#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/LateFileReads.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace tessel;
using namespace tessel::calendar;

namespace {

const char *const endSwitch = "--end-after-the-facade";
constexpr int childFault = 3;

// A warning of a lock or a wait that was already torn down is the fault: it is reported and the
// child ends at once with its own exit code (the default handler would only print it).
void failOnTornDownLock(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    if (message.contains(QLatin1String("QWaitCondition")) || message.contains(QLatin1String("QMutex"))) {
        std::fflush(stderr);
        _exit(childFault);
    }
}

// The child: the facade's store is made first, then the late reads' shared pool is first touched, so
// the process's statics are made in that order and, unless the store goes earlier, torn down in the
// other.
int endAfterTheFacade(int argc, char **argv)
{
    qInstallMessageHandler(failOnTornDownLock);
    QCoreApplication app(argc, argv);
    if (!TesselCalendarPrefs::hasAccess()) {
        std::fprintf(stderr, "the facade's store has no access to the calendar folders\n");
        return 2;
    }
    LateFileReads::holdForTests(false);
    return 0;
}

} // namespace

class tst_TesselCalendarPrefsExit : public QObject
{
    Q_OBJECT
private slots:
    void endAfterTheFacadeIsQuiet();
};

void tst_TesselCalendarPrefsExit::endAfterTheFacadeIsQuiet()
{
    test::TempHome home;
    QVERIFY(QDir().mkpath(EventStore::mainRoot()));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(endSwitch)});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray err = child.readAllStandardError();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, err.constData());
    QVERIFY2(child.exitCode() == 0, err.constData());
    QVERIFY2(!err.contains("QWaitCondition"), err.constData());
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], endSwitch) == 0) return endAfterTheFacade(argc, argv);
    QCoreApplication app(argc, argv);
    tst_TesselCalendarPrefsExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TesselCalendarPrefsExit.moc"
