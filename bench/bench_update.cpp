// Prints the main thread's longest stall while an update of a ~50 MB archive is downloaded (from a
// local file), checked and staged on the updater's worker, against the longest stall of the same
// ticking with the worker idle; and the swap script's wall time for app folders of 100 and 5,000
// files, against the file work any such swap does (the floor: `cp -a` of the staged folder, one flush
// of its file system, and `rm -rf` of the old folder and of the staging), each the median of several
// runs. Removing files that reached the disk is slow where the file system discards online.

#include "kits/update/RKUpdate.h"
#include "kits/update/RKUpdateDownload.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdateSwapScript.h"
#include "platform/AppBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessel;

namespace {

constexpr int runs = 5;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// An app folder of version `version` with `files` small files (and `bigBytes` of noise when given).
QString makeApp(const QString &folder, int files, qint64 bigBytes = 0,
                const QString &version = QStringLiteral("9.0"))
{
    QDir().mkpath(folder + QStringLiteral("/bin"));
    QDir().mkpath(folder + QStringLiteral("/resources"));
    writeFile(
        folder + QStringLiteral("/manifest.json"),
        QJsonDocument(QJsonObject{{QStringLiteral("CFBundleShortVersionString"), version},
                                  {QStringLiteral("CFBundleVersion"), QStringLiteral("900")},
                                  {QStringLiteral("CFBundleIdentifier"), AppBundle::identifier()},
                                  {QStringLiteral("CFBundleExecutable"), QStringLiteral("tessel-calendar")}})
            .toJson());
    QFile::copy(QStringLiteral("/bin/true"), folder + QStringLiteral("/bin/tessel-calendar"));
    // The exchange helper the script runs from the new copy, as an installed folder carries it.
    QFile::copy(QStringLiteral(TESSEL_EXCHANGE_HELPER), folder + QStringLiteral("/bin/tessel-exchange"));
    for (int i = 0; i < files; ++i)
        writeFile(folder + QStringLiteral("/resources/r%1.txt").arg(i),
                  QByteArray("resource ") + QByteArray::number(i));
    if (bigBytes > 0) {
        QByteArray noise(bigBytes, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        writeFile(folder + QStringLiteral("/resources/big.bin"), noise);
    }
    return folder;
}

// The longest gap between ticks of a 1 ms timer on this thread while `work` runs on another.
double longestStallMs(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    QFuture<void> done = QtConcurrent::run(work);
    while (!done.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    tick.stop();
    return double(longest) / 1e6;
}

double scriptSeconds(const QString &root, int files, int run)
{
    const QString opt = root + QStringLiteral("/opt%1-%2").arg(files).arg(run);
    makeApp(opt + QStringLiteral("/tessel-calendar"), files);
    const QString stagingParent = root + QStringLiteral("/staging%1-%2").arg(files).arg(run);
    makeApp(stagingParent + QStringLiteral("/tessel-calendar"), files, 0, QStringLiteral("9.1"));
    RKUpdate::SwapScriptValues values;
    values.logPath = root + QStringLiteral("/updater.log");
    values.installedPath = opt + QStringLiteral("/tessel-calendar");
    values.finalPath = values.installedPath;
    values.cacheFolder = root + QStringLiteral("/locks");
    values.staging = stagingParent + QStringLiteral("/tessel-calendar");
    values.stagingParent = stagingParent;
    values.waitedPid = 0x7ffffff0; // no such process
    // Both folders on disk first, as an installed app and a finished download are.
    QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-f"), root});
    QElapsedTimer clock;
    clock.start();
    QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), RKUpdate::swapScript(values)});
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // Only a swap that landed counts: the new folder is in place.
    QFile manifest(values.installedPath + QStringLiteral("/manifest.json"));
    const bool landed = manifest.open(QIODevice::ReadOnly) &&
                        QJsonDocument::fromJson(manifest.readAll())
                                .object()
                                .value(QStringLiteral("CFBundleShortVersionString")) == QStringLiteral("9.1");
    return landed ? seconds : -1;
}

double floorSeconds(const QString &root, int files, int run)
{
    const QString base = root + QStringLiteral("/floor%1-%2").arg(files).arg(run);
    const QString old = makeApp(base + QStringLiteral("/old/tessel-calendar"), files);
    const QString staged = makeApp(base + QStringLiteral("/staging/tessel-calendar"), files);
    QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-f"), base});
    QElapsedTimer clock;
    clock.start();
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), staged, base + QStringLiteral("/new")});
    QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-f"), base + QStringLiteral("/new")});
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), old, base + QStringLiteral("/staging")});
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/.local/state")).toUtf8());
    QCoreApplication app(argc, argv);
    std::printf("bench_update (build type %s)\n", TESSEL_BUILD_TYPE);

    RKUpdate::setAppKey(QStringLiteral("tessel-calendar"));
    const QString target = makeApp(home.path() + QStringLiteral("/.local/opt/tessel-calendar"), 1);
    RKUpdate::setTargetBundlePath(target);
    const auto key = RKUpdate::makeKeyPair();
    if (!key) return 1;
    RKUpdate::setTrustedKeyForTests(key->second);

    const QString source = makeApp(home.path() + QStringLiteral("/src/tessel-calendar"), 20, 50 << 20);
    const QString archive = home.path() + QStringLiteral("/update.tar.gz");
    QProcess::execute(QStringLiteral("tar"),
                      {QStringLiteral("-czf"), archive, QStringLiteral("-C"),
                       home.path() + QStringLiteral("/src"), QStringLiteral("tessel-calendar")});
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = file.readAll();
    RKUpdate::Appcast entry;
    entry.version = QStringLiteral("9.0");
    entry.build = 900;
    entry.url = QUrl::fromLocalFile(archive);
    entry.sha256 = QString::fromLatin1(RKUpdate::sha256(bytes).toHex());
    entry.signature =
        QString::fromLatin1(RKUpdate::signEd25519(key->first, RKUpdate::sha256(bytes)).toBase64());

    std::vector<double> stalls;
    std::vector<double> floors;
    bool staged = true;
    for (int i = 0; i < runs; ++i) {
        floors.push_back(longestStallMs([] { QThread::msleep(300); }));
        stalls.push_back(longestStallMs([&] {
            try {
                (void)RKUpdate::downloadAndVerify(entry);
            } catch (...) {
                staged = false;
            }
        }));
    }
    std::printf("archive %.1f MB%s\n", double(bytes.size()) / 1048576.0,
                staged ? "" : " (NOT STAGED: refused)");
    std::printf(
        "main-thread stall during download+verify+stage: %.2f ms (floor, idle worker: %.2f ms; ratio %.2f)\n",
        median(stalls), median(floors), median(stalls) / std::max(0.01, median(floors)));

    for (int files : {100, 5000}) {
        std::vector<double> script;
        std::vector<double> copy;
        for (int i = 0; i < runs; ++i) {
            copy.push_back(floorSeconds(home.path(), files, i));
            script.push_back(scriptSeconds(home.path(), files, i));
        }
        if (std::any_of(script.begin(), script.end(), [](double s) { return s < 0; })) {
            std::printf("swap script, %d files: NOT MEASURED (the swap did not land)\n", files);
            continue;
        }
        std::printf("swap script, %d files: %.3f s (floor, copy, flush and removals: %.3f s; ratio %.2f)\n",
                    files, median(script), median(copy), median(script) / std::max(1e-6, median(copy)));
    }
    return 0;
}
