/*
 * Runs the generated swap script for real under /bin/sh against throwaway app folders, then checks
 * the folders it leaves and the messages it logs. A ScriptBench holds the script's values, builds
 * the installed and staged folders on request, starts the shell, and reads back the log and the
 * record of app launches. The script text is built from the values when the shell starts, so a
 * test has to finish changing values and folders before it calls run() or start(). Other tests
 * exercise pieces on their own: the exchange helper, the shell function that detects a running
 * copy, and the quoting of shell words.
 */
#include "kits/update/RKUpdateDownload.h"
#include "kits/update/RKUpdateSwapScript.h"
#include "kits/update/SwapTestKit.h"
#include "kits/update/UpdateTestKit.h"

#include <QtTest>

#include <csignal>

using namespace tessel;

namespace {

// An installed app folder, a staged one and the values of one swap script, in a test home. The
// script runs for real under /bin/sh with RKU_COPY_WAIT=1 (unless a test says otherwise).
class ScriptBench
{
public:
    // An empty parent means a folder under the test home. A stagedName other than the default
    // makes finalPath differ from installedPath, which is how a test asks for a rename:
    // "tessel-calendar-next" leaves installedPath ending in tessel-calendar while finalPath and
    // the staging end in the new name.
    explicit ScriptBench(const QString &parent = QString(),
                         const QString &stagedName = QStringLiteral("tessel-calendar"))
    {
        const QString folder = parent.isEmpty() ? m_world.home() + QStringLiteral("/.local/opt") : parent;
        values.installedPath = folder + QStringLiteral("/tessel-calendar");
        values.finalPath = folder + QLatin1Char('/') + stagedName;
        values.logPath = RKUpdate::logPath();
        values.cacheFolder = RKUpdate::stagingRoot();
        values.bundleId = AppBundle::identifier();
        // This path stays fixed at 1.4.3 and 59 even when stage() writes another version into it,
        // as versionsDecide() does. The manifests inside the folders, not the path, carry the
        // versions under test.
        values.stagingParent = RKUpdate::stagingFolder(QStringLiteral("1.4.3"), 59);
        values.staging = values.stagingParent + QLatin1Char('/') + stagedName;
        // A process that has ended: the script's wait for it is over at once.
        QProcess ended;
        ended.start(QStringLiteral("/bin/true"));
        ended.waitForStarted();
        // The pid has to be read while QProcess still regards the process as running, because
        // processId() returns 0 once the end has been noticed. The wait on the next line also
        // reaps the process, so no zombie keeps the pid alive.
        values.waitedPid = ended.processId();
        ended.waitForFinished();
        record = m_world.home() + QStringLiteral("/fake-app.record");
    }
    // Relaunched apps are started by the script in sessions of their own, so ending the shell does
    // not end them. Their pids come from the record file, which still exists here because m_world
    // is destroyed only after this body has run.
    ~ScriptBench()
    {
        for (qint64 pid : launchedPids())
            ::kill(pid_t(pid), SIGKILL);
    }

    [[nodiscard]] test::UpdateWorld &world() { return m_world; }

    // The defaults are one version and one build behind those of stage(), so a plain install() and
    // stage() pair is a swap the script accepts. The result must be checked, since a failed setup
    // would otherwise look like a script failure.
    bool install(const QString &version = QStringLiteral("1.4.2"),
                 const QString &build = QStringLiteral("58"))
    {
        return test::makeAppFolder(values.installedPath, version, build);
    }
    // The staged folder; its exchange helper is the real one unless given (empty: none).
    bool stage(const QString &version = QStringLiteral("1.4.3"), const QString &build = QStringLiteral("59"),
               const QString &exchangeHelper = QStringLiteral(TESSEL_EXCHANGE_HELPER))
    {
        return test::makeAppFolder(values.staging, version, build, QStringLiteral(TESSEL_FAKE_APP),
                                   exchangeHelper);
    }
    // A stand-in exchange helper that answers as the real one does when it cannot exchange: `status`
    // with `reason` on standard error, nothing changed.
    QString refusingHelper(int status, const QString &reason)
    {
        // The status is part of the name, so helpers with different statuses can coexist in one
        // home. The reason is placed between single quotes in the script and therefore must not
        // contain one. If the file cannot be opened the result is empty, which stage() takes as no
        // helper at all.
        const QString path = m_world.home() + QStringLiteral("/refusing-exchange-") + QString::number(status);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        file.write(("#!/bin/sh\necho '" + reason + "' >&2\nexit " + QString::number(status) + "\n").toUtf8());
        // Closing flushes the buffered text, so whoever copies or runs the file next sees the
        // whole script.
        file.close();
        file.setPermissions(file.permissions() | QFile::ExeOwner);
        return path;
    }

    // Runs the script (its text changed by `edit` when given) and waits for it; its log lines.
    QStringList run(const std::function<QString(QString)> &edit = {}, const QByteArray &copyWait = "1")
    {
        // The shell gets up to 90 seconds, and a timeout is not reported separately: the caller
        // sees only the log as it stands then. The returned lines are those of the whole log, not
        // just of this run, so after a second run on one bench a test should look at the last line
        // or at the folders.
        QProcess shell;
        start(shell, edit, copyWait);
        shell.waitForFinished(90000);
        return shimLines();
    }
    // Returns as soon as the shell has started, so two scripts can run side by side or a test can
    // act while one waits. The caller owns the QProcess and has to wait for it.
    void start(QProcess &shell, const std::function<QString(QString)> &edit = {},
               const QByteArray &copyWait = "1")
    {
        QString text = RKUpdate::swapScript(values);
        if (edit) text = edit(text);
        // Starts from the test's own environment so that the script still finds its tools through
        // PATH. The record path is passed on to the app through the script, which is how a
        // relaunched copy knows where to write.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("RKU_COPY_WAIT"), QString::fromLatin1(copyWait));
        environment.insert(QStringLiteral("TESSEL_FAKE_APP_RECORD"), record);
        shell.setProcessEnvironment(environment);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), text});
        shell.waitForStarted();
    }

    [[nodiscard]] QStringList shimLines() const
    {
        QStringList lines;
        for (const QByteArray &line : test::readAll(values.logPath).split('\n')) {
            const qsizetype at = line.indexOf(" shim: ");
            // The marker " shim: " is seven characters long, so "x shim: done" yields "done".
            // Lines without it are dropped, including the empty piece after the final newline,
            // which is why last() gives the script's final message.
            if (at >= 0) lines.append(QString::fromUtf8(line.mid(at + 7)));
        }
        return lines;
    }
    [[nodiscard]] QStringList recordLines() const
    {
        return QString::fromUtf8(test::readAll(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    [[nodiscard]] QList<qint64> launchedPids() const
    {
        QList<qint64> pids;
        for (const QString &line : recordLines())
            pids.append(line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('='), 1).toLongLong());
        // Takes the first word of the line and then the part after its equals sign: "x=412
        // fd9=closed launch=background" gives 412.
        return pids;
    }

    // Public because tests change relaunch, foreground and stayQuitPath after construction. A
    // change made after start() no longer reaches the script that is running.
    RKUpdate::SwapScriptValues values;
    QString record;

private:
    // Declared after the other members, yet already constructed when the constructor body asks it
    // for paths. An initializer of values or record could not use it.
    test::UpdateWorld m_world;
};

// A manifest that does not parse or lacks the key gives an empty string, and whole() relies on
// that to reject a folder.
QString versionAt(const QString &folder)
{
    return QJsonDocument::fromJson(test::readAll(folder + QStringLiteral("/manifest.json")))
        .object()
        .value(QStringLiteral("CFBundleShortVersionString"))
        .toString();
}

// A whole app folder: its manifest and its runnable executable, byte for byte the fake app.
bool whole(const QString &folder)
{
    // The byte comparison catches an executable that was only partly copied, which would still
    // exist and carry its execute permission.
    return !versionAt(folder).isEmpty() &&
           QFileInfo(folder + QStringLiteral("/bin/tessel-calendar")).isExecutable() &&
           test::readAll(folder + QStringLiteral("/bin/tessel-calendar")) ==
               test::readAll(QStringLiteral(TESSEL_FAKE_APP));
}

// Lists the folder's own name too, together with hidden entries. A result holding just the app's
// name therefore proves that no ".old", incoming or hidden leftover remains beside it.
QStringList siblings(const QString &folder)
{
    return QDir(QFileInfo(folder).path())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// Qt Test runs each private slot as a test and calls it once for each row of the slot with the
// same name plus "_data". Folders and processes are created inside the test functions, so no row
// depends on what an earlier one left behind.
class TestRKUpdateSwapScript : public QObject
{
    Q_OBJECT

private slots:
    void swapsWithoutRelaunch()
    {
        ScriptBench bench;
        QVERIFY(bench.install() && bench.stage());
        const QStringList lines = bench.run();
        const QString dp = bench.values.installedPath;
        QVERIFY2(lines.contains(QStringLiteral("installed ") + dp + QStringLiteral(" (build 59)")),
                 qPrintable(lines.join('\n')));
        // The order matters here: the check that a bundle is present has to come after the moves
        // and directly before the closing line.
        QCOMPARE(
            lines.mid(lines.size() - 2),
            (QStringList{QStringLiteral("verified: a bundle is present at ") + dp, QStringLiteral("done")}));
        QCOMPARE(versionAt(dp), QStringLiteral("1.4.3"));
        QVERIFY(whole(dp));
        QCOMPARE(siblings(dp), QStringList{QStringLiteral("tessel-calendar")});
        // The folders were exchanged in one step: no fallback to two renames.
        QVERIFY2(lines.filter(QStringLiteral("two renames")).isEmpty(), qPrintable(lines.join('\n')));
        // The staging went once the new folder landed; the lock stays in the private folder.
        QVERIFY(!QFileInfo::exists(bench.values.stagingParent));
        QVERIFY(QFileInfo::exists(RKUpdate::swapLockPath(bench.values.cacheFolder, dp)));
        // No launch was recorded, so installing alone does not open the app.
        QVERIFY(bench.recordLines().isEmpty());
    }

    void versionsDecide_data()
    {
        // Both folders are written as "version/build". The version is compared first and the build
        // decides only between equal versions.
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("staged");
        QTest::addColumn<QString>("line"); // empty: it swaps
        // Build 200 is far above build 3, yet 1.9 does not replace 2.0, because the builds are not
        // reached when the versions differ.
        QTest::addRow("installed version ahead") << "2.0/3"
                                                 << "1.9/200"
                                                 << "installed v2.0 is ahead of staged v1.9. Standing down.";
        QTest::addRow("staged version ahead, lower build") << "1.9/200"
                                                           << "2.0/3"
                                                           << "";
        // A missing part counts as zero, so 1.5 and 1.5.0 are equal and the builds decide. 7
        // against 7 stands down here, while 7 against 8 in the next row swaps.
        QTest::addRow("1.5 equals 1.5.0, same build")
            << "1.5/7"
            << "1.5.0/7"
            << "installed build 7 is already at or ahead of staged 7. Standing down.";
        QTest::addRow("1.5 equals 1.5.0, newer build") << "1.5/7"
                                                       << "1.5.0/8"
                                                       << "";
        QTest::addRow("100.2 is ahead of 100.1")
            << "100.2/1"
            << "100.1/9"
            << "installed v100.2 is ahead of staged v100.1. Standing down.";
        // Neither the versions nor the builds are numbers, so no order can be established and the
        // swap goes ahead.
        QTest::addRow("letters cannot be compared") << "1.5a/x"
                                                    << "1.5b/y"
                                                    << "";
    }
    void versionsDecide()
    {
        QFETCH(QString, installed);
        QFETCH(QString, staged);
        QFETCH(QString, line);
        ScriptBench bench;
        // "1.5/7" splits into version "1.5" and build "7".
        QVERIFY(bench.install(installed.section('/', 0, 0), installed.section('/', 1)));
        QVERIFY(bench.stage(staged.section('/', 0, 0), staged.section('/', 1)));
        const QStringList lines = bench.run();
        const QString dp = bench.values.installedPath;
        if (line.isEmpty()) {
            QCOMPARE(versionAt(dp), staged.section('/', 0, 0));
        } else {
            QVERIFY2(lines.contains(line), qPrintable(lines.join('\n')));
            QCOMPARE(versionAt(dp), installed.section('/', 0, 0));
            // Standing down because of the version leaves the staged folder where it is, unlike a
            // finished swap, which removes it.
            QVERIFY(QFileInfo::exists(bench.values.staging));
        }
        QCOMPARE(lines.last(), QStringLiteral("done"));
    }

    void recovery_data()
    {
        QTest::addColumn<bool>("pathThere");
        QTest::addColumn<QString>("line");
        // The ".old" folder means different things depending on its neighbour. With an app at the
        // path it is a leftover to delete; without one it is the only installed copy and has to be
        // moved back before the update goes on. %1 is filled in with the installed path.
        QTest::addRow("a finished swap's .old beside the app")
            << true << "removed a previous bundle a finished swap left at %1.old";
        QTest::addRow("a cut-off swap's .old alone")
            << false << "restored the previous bundle a cut-off swap left at %1.old";
    }
    void recovery()
    {
        QFETCH(bool, pathThere);
        QFETCH(QString, line);
        ScriptBench bench;
        const QString dp = bench.values.installedPath;
        if (pathThere) QVERIFY(bench.install(QStringLiteral("1.4.2"), QStringLiteral("58")));
        QVERIFY(
            test::makeAppFolder(dp + QStringLiteral(".old"), QStringLiteral("1.4.1"), QStringLiteral("57")));
        // A leftover incoming copy is planted as well, so the final check of the siblings proves
        // that both kinds of remains are cleared. In the second row 1.4.1 is restored from ".old"
        // first and then replaced by 1.4.3 in the same run.
        QVERIFY(
            test::makeAppFolder(RKUpdate::incomingPath(dp), QStringLiteral("1.4.3"), QStringLiteral("59")));
        QVERIFY(bench.stage());
        const QStringList lines = bench.run();
        QVERIFY2(lines.contains(line.arg(dp)), qPrintable(lines.join('\n')));
        QCOMPARE(versionAt(dp), QStringLiteral("1.4.3"));
        QCOMPARE(siblings(dp), QStringList{QStringLiteral("tessel-calendar")});
    }

    // Where the new copy's helper cannot exchange the folders, two renames with a rollback move them;
    // any other failure of the exchange changes nothing and keeps the staging.
    void exchangeFallbacks_data()
    {
        QTest::addColumn<int>("status"); // of the stand-in helper; -1: no helper in the new copy
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("swaps");
        // Status 3 leads to the two renames, whichever reason the helper gives. Status 1 in the
        // last row ends the swap instead, since a failure such as a denied permission is no sign
        // that the exchange is unsupported.
        QTest::addRow("the file system refuses")
            << 3 << "Invalid argument"
            << "no atomic exchange at %1 (Invalid argument); moving with two renames" << true;
        QTest::addRow("the kernel has no exchange")
            << 3 << "Function not implemented"
            << "no atomic exchange at %1 (Function not implemented); moving with two renames" << true;
        QTest::addRow("no helper in the new copy")
            << -1 << ""
            << "no atomic exchange at %1 (no exchange helper in the new copy); moving with two renames"
            << true;
        QTest::addRow("the exchange fails")
            << 1 << "Permission denied"
            << "exchanging the new bundle into place at %1 FAILED (Permission denied); nothing changed"
            << false;
    }
    void exchangeFallbacks()
    {
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(QString, line);
        QFETCH(bool, swaps);
        ScriptBench bench;
        // The negative status never reaches a helper: it turns into an empty path, so the staged
        // folder is built without one.
        const QString helper = status < 0 ? QString() : bench.refusingHelper(status, reason);
        QVERIFY(bench.install() && bench.stage(QStringLiteral("1.4.3"), QStringLiteral("59"), helper));
        const QStringList lines = bench.run();
        const QString dp = bench.values.installedPath;
        QVERIFY2(lines.contains(line.arg(dp)), qPrintable(lines.join('\n')));
        QCOMPARE(versionAt(dp), swaps ? QStringLiteral("1.4.3") : QStringLiteral("1.4.2"));
        // Holds for both outcomes: the path has a complete app, either the new one or the
        // untouched old one, and the next check rules out half-moved remains beside it.
        QVERIFY(whole(dp));
        QCOMPARE(siblings(dp), QStringList{QStringLiteral("tessel-calendar")});
        QCOMPARE(QFileInfo::exists(bench.values.staging), !swaps);
        QCOMPARE(lines.last(), QStringLiteral("done"));
    }

    // The helper itself: two folders trade places; anything else is refused with nothing changed.
    void exchangeHelper_data()
    {
        QTest::addColumn<QString>("second"); // "folder", "file" or "missing"
        QTest::addColumn<int>("status");
        QTest::addRow("two folders") << "folder" << 0;
        QTest::addRow("a file") << "file" << 1;
        QTest::addRow("nothing there") << "missing" << 1;
    }
    void exchangeHelper()
    {
        QFETCH(QString, second);
        QFETCH(int, status);
        QTemporaryDir holder;
        // A space and a quote in the names check that the helper copes with them as plain
        // arguments, with no shell in between.
        const QString a = holder.filePath(QStringLiteral("a b"));
        const QString b = holder.filePath(QStringLiteral("it's"));
        QVERIFY(QDir().mkpath(a));
        QFile mark(a + QStringLiteral("/from-a"));
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.close();
        if (second == QLatin1String("folder")) QVERIFY(QDir().mkpath(b + QStringLiteral("/from-b")));
        if (second == QLatin1String("file")) {
            QFile file(b);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QProcess helper;
        helper.start(QStringLiteral(TESSEL_EXCHANGE_HELPER), {a, b});
        QVERIFY(helper.waitForFinished());
        QCOMPARE(helper.exitCode(), status);
        if (status == 0) {
            // Each mark was created in the other folder, so finding them crossed shows that the
            // contents really traded places.
            QVERIFY(QFileInfo::exists(a + QStringLiteral("/from-b")));
            QVERIFY(QFileInfo::exists(b + QStringLiteral("/from-a")));
        } else {
            QVERIFY(!helper.readAllStandardError().trimmed().isEmpty());
            QVERIFY(QFileInfo::exists(a + QStringLiteral("/from-a")));
            // After a refusal a file is still there and a missing path has not been created.
            QCOMPARE(QFileInfo::exists(b), second == QLatin1String("file"));
        }
        // A wrong number of arguments has a status of its own, distinct from 1 for a failed
        // exchange and 3 for an unsupported one. The script must not mistake a bad call for a
        // reason to fall back.
        QCOMPARE(QProcess::execute(QStringLiteral(TESSEL_EXCHANGE_HELPER), {a}), 2);
    }

    // The script cut by SIGKILL at each point between its moves leaves the path or its ".old" holding
    // a whole app folder; the next run leaves one whole app folder at the path and nothing beside it.
    // Both ways of moving are cut: the exchange, and the two renames where the file system refuses it.
    void cutAtEveryStep_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::addRow("atomic exchange") << true;
        QTest::addRow("two renames") << false;
    }
    void cutAtEveryStep()
    {
        QFETCH(bool, exchange);
        // Counts the markers in a script built from default values, so the count has to be the
        // same for the values of a bench. The minimum on the next line keeps the loop from passing
        // with hardly any cuts to try.
        const int cuts = int(RKUpdate::swapScript({}).count(QStringLiteral("#@cut")));
        QVERIFY(cuts >= 5);
        int stopped = 0; // runs the cut ended: every cut but the one on the other way of moving
        for (int cut = 0; cut < cuts; ++cut) {
            ScriptBench bench;
            const QString helper = exchange ? QStringLiteral(TESSEL_EXCHANGE_HELPER)
                                            : bench.refusingHelper(3, QStringLiteral("Invalid argument"));
            QVERIFY(bench.install() && bench.stage(QStringLiteral("1.4.3"), QStringLiteral("59"), helper));
            const QString dp = bench.values.installedPath;
            // Finds marker number cut, counting from 0, and puts a kill in its place: cut 2
            // searches three times and stops at the third marker. A marker is five characters long
            // and is a mere comment to the shell until replaced, so it must stand where a command
            // may begin. SIGKILL cannot be trapped, so no cleanup in the script can soften the
            // cut.
            const QStringList first = bench.run([cut](QString text) {
                qsizetype at = -1;
                for (int i = 0; i <= cut; ++i)
                    at = text.indexOf(QStringLiteral("#@cut"), at + 1);
                return text.replace(at, 5, QStringLiteral("kill -9 $$"));
            });
            // A script that was killed never logs its closing line. One that does log it passed by
            // the marker without executing it.
            if (!first.contains(QStringLiteral("done"))) ++stopped;
            QVERIFY2(whole(dp) || whole(dp + QStringLiteral(".old")), qPrintable(QString::number(cut)));
            // The second run uses the unchanged script on the same bench, so it starts from
            // exactly what the cut left behind.
            const QStringList after = bench.run();
            QVERIFY2(whole(dp), qPrintable(QString::number(cut) + QLatin1Char('\n') + after.join('\n')));
            QCOMPARE(siblings(dp), QStringList{QStringLiteral("tessel-calendar")});
            QCOMPARE(after.last(), QStringLiteral("done"));
        }
        // With six markers, for example, five runs must have been stopped. A lower number would
        // mean that some cut was never reached and its check proved nothing.
        QCOMPARE(stopped, cuts - 1);
    }

    void secondScriptForTheSameBuildStandsDown()
    {
        ScriptBench bench;
        QVERIFY(bench.install() && bench.stage());
        bench.values.relaunch = true;
        QProcess first;
        QProcess second;
        bench.start(first);
        bench.start(second);
        // Which script gets to work first is left open, so the checks count lines in the log both
        // share instead of asking what a particular shell did. The one that comes second finds the
        // staging gone and the app already running.
        QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
        const QStringList lines = bench.shimLines();
        // The slash limits the match to the success message with its absolute path. "installed
        // v..." and "installed build ..." also begin with that word but announce a stand-down.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^installed /"))).size(), 1);
        QVERIFY(lines.contains(
            QStringLiteral("staging is gone: another shim already installed this build. Standing down.")));
        QCOMPARE(lines.count(QStringLiteral("relaunched OK (attempt 1)")), 1);
        QVERIFY(lines.contains(QStringLiteral("a copy is already running; not opening a second one")));
        QCOMPARE(bench.recordLines().size(), 1);
    }

    void relaunchesWithoutTheLock_data()
    {
        QTest::addColumn<QString>("parent"); // under the home
        QTest::addColumn<bool>("foreground");
        QTest::addRow("plain path, background") << ".local/opt" << false;
        // The path holds characters that the shell would split, unquote or unescape, so it arrives
        // whole only if the script quotes it wherever it is used.
        QTest::addRow("a space, a quote and a backslash, in front") << "we ird'dir\\x" << true;
    }
    void relaunchesWithoutTheLock()
    {
        QFETCH(QString, parent);
        QFETCH(bool, foreground);
        // Declared before the bench, so it is destroyed after it: the relaunched app is killed
        // before the folder it runs from is deleted.
        QTemporaryDir holder;
        ScriptBench bench(holder.path() + QLatin1Char('/') + parent);
        QVERIFY(bench.install() && bench.stage());
        bench.values.relaunch = true;
        bench.values.foreground = foreground;
        const QStringList lines = bench.run();
        const QString dp = bench.values.installedPath;
        QVERIFY2(lines.contains(QStringLiteral("relaunched OK (attempt 1)")), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains(QStringLiteral("verified: a bundle is present at ") + dp));
        QCOMPARE(lines.last(), QStringLiteral("done; relaunch requested"));
        QCOMPARE(versionAt(dp), QStringLiteral("1.4.3"));
        const QStringList record = bench.recordLines();
        QCOMPARE(record.size(), 1);
        // The record shows descriptor 9 closed in the relaunched app. Had the app inherited the
        // script's lock, the lock could stay held for as long as the app runs and block the next
        // swap.
        QVERIFY2(
            record[0].endsWith(QStringLiteral(" fd9=closed launch=") +
                               (foreground ? QStringLiteral("foreground") : QStringLiteral("background"))),
            qPrintable(record[0]));
        // The relaunched process runs the new folder's executable, in a session of its own.
        const qint64 pid = bench.launchedPids().value(0);
        // The link in /proc gives the resolved path, so the expected one is made canonical too.
        // Otherwise a symbolic link in the temporary folder's path would fail the comparison.
        QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)),
                 QFileInfo(dp).canonicalFilePath() + QStringLiteral("/bin/tessel-calendar"));
        // A process whose session id equals its own pid leads that session, so it does not depend
        // on the session of the script that started it.
        QCOMPARE(::getsid(pid_t(pid)), pid_t(pid));
    }

    // The app's quit for this install was put off, so the exit the script saw was the person's own
    // quit: the update installs, the app stays closed, and the marker goes.
    void aPutOffQuitIsNotUndone()
    {
        ScriptBench bench;
        QVERIFY(bench.install() && bench.stage());
        bench.values.relaunch = true;
        bench.values.stayQuitPath = bench.world().home() + QStringLiteral("/stay-quit.42");
        // The file stays empty, as its presence alone is the signal.
        QFile marker(bench.values.stayQuitPath);
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        const QStringList lines = bench.run();
        QVERIFY2(lines.contains(QStringLiteral(
                     "the quit for this install was put off, so the exit was the person's own: no relaunch")),
                 qPrintable(lines.join('\n')));
        QVERIFY(!lines.contains(QStringLiteral("relaunched OK (attempt 1)")));
        // Checks the launches themselves and not only the log, in case the app was opened without
        // the usual message.
        QVERIFY(bench.launchedPids().isEmpty());
        QCOMPARE(versionAt(bench.values.installedPath), QStringLiteral("1.4.3"));
        QVERIFY(!QFileInfo::exists(bench.values.stayQuitPath));
    }

    // An install that does not relaunch (the quit's own) leaves the mark of a put-off one alone: the
    // put-off script, still waiting, must find it and keep the app closed.
    void anInstallWithoutRelaunchKeepsThePutOffMark()
    {
        ScriptBench bench;
        QVERIFY(bench.install() && bench.stage());
        // Apart from this flag the setup matches the previous test, so the flag alone decides
        // whether the script takes the marker away or leaves it.
        bench.values.relaunch = false;
        bench.values.stayQuitPath = bench.world().home() + QStringLiteral("/stay-quit.42");
        QFile marker(bench.values.stayQuitPath);
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        const QStringList lines = bench.run();
        QCOMPARE(versionAt(bench.values.installedPath), QStringLiteral("1.4.3"));
        QVERIFY2(QFileInfo::exists(bench.values.stayQuitPath), qPrintable(lines.join('\n')));
    }

    void leavesARunningCopyAlone()
    {
        ScriptBench bench;
        QVERIFY(bench.install() && bench.stage());
        bench.values.relaunch = true;
        const QString dp = bench.values.installedPath;
        QProcess copy;
        // This copy is not the process the script was told to wait for, which has already ended.
        // The script has to discover it from the folder it runs from, and it gives up after the
        // short copy wait set by run().
        copy.start(dp + QStringLiteral("/bin/tessel-calendar"), {});
        QVERIFY(copy.waitForStarted());
        const QStringList lines = bench.run();
        QVERIFY2(
            lines.contains(QStringLiteral("a copy started from ") + dp +
                           QStringLiteral(" while this swap waited and is still running; leaving it and the "
                                          "staging alone (it installs this build at its next check)")),
            qPrintable(lines.join('\n')));
        QCOMPARE(versionAt(dp), QStringLiteral("1.4.2"));
        QVERIFY(QFileInfo::exists(bench.values.staging));
        // The test started this copy directly, so it ends it here and does not leave it to the
        // bench.
        copy.kill();
        copy.waitForFinished();
    }

    void aCopyWaitThatIsNoNumberReadsSixty()
    {
        ScriptBench bench;
        QVERIFY(bench.install() && bench.stage());
        bench.values.relaunch = true;
        const QString dp = bench.values.installedPath;
        QProcess copy;
        // Two copies run from the same folder. This one carries the permission-check argument and
        // must be ignored; the one started next has no argument and must hold the swap back.
        copy.start(dp + QStringLiteral("/bin/tessel-calendar"), {QStringLiteral("--permission-check")});
        QVERIFY(copy.waitForStarted());
        QProcess other;
        other.start(dp + QStringLiteral("/bin/tessel-calendar"), {});
        QVERIFY(other.waitForStarted());
        QProcess shell;
        bench.start(shell, {}, "soon");
        // Well inside the 60 s wait the copy quits; the swap then goes on.
        QTest::qWait(2500);
        // Still waiting after 2.5 seconds shows that "soon" was read neither as zero nor as the
        // one second other tests use. Either would have ended the wait by now.
        QCOMPARE(shell.state(), QProcess::Running);
        other.kill();
        other.waitForFinished();
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(versionAt(dp), QStringLiteral("1.4.3"));
        // The permission-check copy never counted as running.
        QVERIFY(bench.shimLines().contains(QStringLiteral("relaunched OK (attempt 1)")));
        copy.kill();
        copy.waitForFinished();
    }

    void renamesTheFolder_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::addRow("the new name is free") << false;
        QTest::addRow("the new name is taken") << true;
    }
    void renamesTheFolder()
    {
        QFETCH(bool, taken);
        ScriptBench bench(QString(), QStringLiteral("tessel-calendar-next"));
        QVERIFY(bench.install() && bench.stage());
        const QString dp = bench.values.installedPath;
        const QString fp = bench.values.finalPath;
        // An empty folder is enough to take the name: the script does not look for an app inside
        // before it gives up the rename.
        if (taken) QVERIFY(QDir().mkpath(fp));
        const QString entry = Paths::dataHome() + QStringLiteral("/applications/tessel-calendar.desktop");
        QVERIFY(QDir().mkpath(QFileInfo(entry).path()));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The entry names the old path. After a rename it would start nothing, so the script has
        // to rewrite the path and keep the rest of the line, including the %u argument.
        file.write(
            ("[Desktop Entry]\nName=Tessel Calendar\nExec=" + dp + "/bin/tessel-calendar %u\n").toUtf8());
        file.close();
        const QStringList lines = bench.run();
        if (taken) {
            QVERIFY(lines.contains(QStringLiteral("a bundle already sits at ") + fp +
                                   QStringLiteral("; the update stays at ") + dp +
                                   QStringLiteral(" under its old name")));
            // A taken name cancels only the rename, not the update, which still lands at the old
            // path.
            QCOMPARE(versionAt(dp), QStringLiteral("1.4.3"));
        } else {
            QVERIFY2(lines.contains(QStringLiteral("renamed ") + dp + QStringLiteral(" to ") + fp),
                     qPrintable(lines.join('\n')));
            QVERIFY(lines.contains(QStringLiteral("verified: a bundle is present at ") + fp));
            QVERIFY(!QFileInfo::exists(dp));
            QCOMPARE(versionAt(fp), QStringLiteral("1.4.3"));
            QVERIFY(test::readAll(entry).contains(("Exec=" + fp + "/bin/tessel-calendar %u").toUtf8()));
        }
    }

    void standsDownWithoutStaging()
    {
        // Nothing is staged here, and the message is the one the slower of two scripts logs: a
        // missing staging folder is treated as work already done, not as an error.
        ScriptBench bench;
        QVERIFY(bench.install());
        const QStringList lines = bench.run();
        QVERIFY(lines.contains(
            QStringLiteral("staging is gone: another shim already installed this build. Standing down.")));
        QCOMPARE(versionAt(bench.values.installedPath), QStringLiteral("1.4.2"));
        QCOMPARE(lines.last(), QStringLiteral("done"));
    }

    void runningForms_data()
    {
        // The last column is the expected answer. Without roles, a copy counts as running unless
        // its argument is --permission-check; with roles, it counts unless its argument is one of
        // them.
        QTest::addColumn<QStringList>("roles");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("running");
        QTest::addRow("plain form, no argument") << QStringList() << QStringList() << true;
        QTest::addRow("plain form, permission check")
            << QStringList() << QStringList{"--permission-check"} << false;
        QTest::addRow("plain form, another argument") << QStringList() << QStringList{"31"} << true;
        QTest::addRow("roles form, a role") << QStringList{"31", "32"} << QStringList{"31"} << false;
        QTest::addRow("roles form, not a role") << QStringList{"31", "32"} << QStringList{"77"} << true;
        QTest::addRow("roles form, no argument") << QStringList{"31"} << QStringList() << true;
        // Both words are dropped, which leaves no roles, so the plain form applies and the
        // permission check is not counted. Kept in the script text, "$(x)" could be executed as a
        // command.
        QTest::addRow("unsafe role words are dropped")
            << QStringList{"a b", "$(x)"} << QStringList{"--permission-check"} << false;
    }
    void runningForms()
    {
        QFETCH(QStringList, roles);
        QFETCH(QStringList, arguments);
        QFETCH(bool, running);
        test::UpdateWorld world;
        const QString folder = world.home() + QStringLiteral("/a 'b\\c/tessel-calendar");
        QVERIFY(test::makeAppFolder(folder, QStringLiteral("1"), QStringLiteral("1")));
        // The folder is passed as $1, with "sh" filling $0, so its space, quote and backslash
        // reach the function without being quoted into the script text. The shell exits with the
        // function's status, and 0 means running.
        const QString text = RKUpdate::shimRunningFunction(roles) + QStringLiteral("\nrunning \"$1\"");
        const auto ask = [&] {
            return QProcess::execute(QStringLiteral("/bin/sh"),
                                     {QStringLiteral("-c"), text, QStringLiteral("sh"), folder}) == 0;
        };
        QVERIFY(!ask());
        QProcess copy;
        copy.start(folder + QStringLiteral("/bin/tessel-calendar"), arguments);
        QVERIFY(copy.waitForStarted());
        // Waits until the process shows up in /proc, so that the question is not asked too early.
        QTRY_VERIFY(QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(copy.processId())));
        QCOMPARE(ask(), running);
        copy.kill();
        copy.waitForFinished();
        // waitForFinished() has reaped the copy by now, so its pid is gone and the answer has to
        // be no, whatever the row expected before.
        QVERIFY(!ask());
    }

    void literals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("plain") << "/opt/tessel-calendar";
        QTest::addRow("quote") << "it's";
        QTest::addRow("backslash and dollar") << "a\\b $HOME `x` \"y\"";
        QTest::addRow("empty") << "";
    }
    void literals()
    {
        QFETCH(QString, text);
        QProcess shell;
        // A round trip: the shell parses the quoted word and printf writes it back. The text is an
        // argument and not the format, so printf leaves its backslashes alone and any difference
        // comes from the quoting.
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("printf '%s' ") + RKUpdate::shellLiteral(text)});
        QVERIFY(shell.waitForFinished());
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), text);
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in a .cpp file
// and not in a header.
QTEST_MAIN(TestRKUpdateSwapScript)
#include "tst_RKUpdateSwapScript.moc"
