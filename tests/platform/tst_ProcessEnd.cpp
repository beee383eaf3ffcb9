#include "platform/Defaults.h"
#include "platform/ProcessEnd.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tessel;

namespace {
// Where a forked child notes that a step of the normal teardown ran; set before the fork.
QByteArray processEndTeardownMarker;

void processEndNoteTeardown()
{
    QFile marker(QString::fromLocal8Bit(processEndTeardownMarker));
    if (marker.open(QIODevice::WriteOnly)) marker.write("ran");
}
} // namespace

// The process's end under its workers: the quit's stop, the workers settled before the teardown, each
// within its own bound, and an end that skips the teardown but not the settings.
class tst_ProcessEnd : public QObject
{
    Q_OBJECT
private slots:
    void settleStopsEachWorkerOnceWithinItsBound();
    void anEndWithoutTeardownStillWritesTheSettings();
};

void tst_ProcessEnd::settleStopsEachWorkerOnceWithinItsBound()
{
    QVERIFY(!ProcessEnd::stopping());
    std::vector<std::chrono::milliseconds> given;
    ProcessEnd::stopAtEnd(std::chrono::seconds(60), [&given](std::chrono::milliseconds left) {
        given.push_back(left);
        return true;
    });
    // A worker whose work still runs when its bound is spent.
    ProcessEnd::stopAtEnd(std::chrono::milliseconds(0), [&given](std::chrono::milliseconds left) {
        given.push_back(left);
        return false;
    });
    QVERIFY(!ProcessEnd::settle());
    QVERIFY(ProcessEnd::stopping());
    QCOMPARE(given.size(), size_t(2));
    QVERIFY(given[0] > std::chrono::seconds(0) && given[0] <= std::chrono::seconds(60));
    QCOMPARE(given[1], std::chrono::milliseconds(0));

    // Each stop runs once; one registered later waits for the next settle.
    bool later = false;
    ProcessEnd::stopAtEnd(std::chrono::seconds(1), [&later](std::chrono::milliseconds) {
        later = true;
        return true;
    });
    QVERIFY(!later);
    QVERIFY(ProcessEnd::settle());
    QVERIFY(later);
    QCOMPARE(given.size(), size_t(2));
}

void tst_ProcessEnd::anEndWithoutTeardownStillWritesTheSettings()
{
    QTemporaryDir dir;
    processEndTeardownMarker = QFile::encodeName(dir.filePath(QStringLiteral("teardown")));
    Defaults &defaults = Defaults::standard();
    const QString key = QStringLiteral("processEnd.lastWords");
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // A change no write has carried yet (no loop turns here to write it), and a step of the normal
        // teardown.
        std::atexit(processEndNoteTeardown);
        defaults.setValue(key, QStringLiteral("written"));
        if (!defaults.hasUnsavedChange(key)) ::_exit(3);
        ProcessEnd::endNow(7);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 7);
    QVERIFY2(!QFile::exists(QString::fromLocal8Bit(processEndTeardownMarker)), "the teardown ran");
    QFile file(defaults.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(key).toString(),
             QStringLiteral("written"));
}

QTEST_MAIN(tst_ProcessEnd)
#include "tst_ProcessEnd.moc"
