// The screenshot runs, each started fresh by exec in a fresh HOME with the offscreen platform:
//   "--shot <dir>"       135 files, 77 of them through the renderer with its fixed 0.25 s settle;
//   "--shot-cards <dir>" 46 files, all through the renderer.
// Median of 3 runs each; the floor is the settling alone (77 × 0.25 s and 46 × 0.25 s), and the bench
// prints the time beyond it and the ratio of the whole run to it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int shotsRuns = 3;

// Milliseconds of one run, or -1 when it did not pass.
qint64 shotsOnce(const QString &flag, int files)
{
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char *xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        env.remove(QString::fromUtf8(xdg));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    const QString out = home.path() + QStringLiteral("/out");
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(TESSEL_APP_BINARY), {flag, out});
    if (!program.waitForFinished(600000) || program.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(flag),
                     program.readAllStandardOutput().constData());
        return -1;
    }
    const qint64 ms = clock.elapsed();
    const qsizetype written = QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files).size();
    if (written != files) {
        std::fprintf(stderr, "%s wrote %lld files, not %d\n", qPrintable(flag), qlonglong(written), files);
        return -1;
    }
    return ms;
}

void shotsReport(const char *flag, int files, int renders)
{
    std::vector<qint64> times;
    for (int i = 0; i < shotsRuns; ++i) {
        const qint64 ms = shotsOnce(QString::fromUtf8(flag), files);
        if (ms < 0) return;
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const qint64 median = times.at(times.size() / 2);
    const qint64 floor = renders * 250;
    std::printf("%-13s %3d files: median %6lld ms, settle floor %6lld ms (%d x 250 ms), beyond it %6lld ms, "
                "ratio %.2f\n",
                flag, files, qlonglong(median), qlonglong(floor), renders, qlonglong(median - floor),
                double(median) / double(floor));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("bench_shots (%s build), median of %d runs\n", TESSEL_BUILD_TYPE, shotsRuns);
    shotsReport("--shot", 135, 77);
    shotsReport("--shot-cards", 46, 46);
    return 0;
}
