/*
 * Measures the update kit's decisions by putting known cases through the kit's own functions. The
 * location and courtesy tests walk fixed tables through one rule each. The copy check starts real
 * processes from fake app folders and asks the swap script's shell function about them, while the
 * gate test sends prepared archives through `downloadAndVerify`. For those two, the public
 * functions do the setting up and cleaning up, and the rigs carry the state that the cases share.
 * The gate test replaces the trusted key override while it runs, so no other download should be
 * verified during that time.
 */
#include "kits/update/RKUpdateSelftests.h"

#include "kits/update/RKUpdateDownload.h"
#include "kits/update/RKUpdateError.h"
#include "kits/update/RKUpdateFeed.h"
#include "kits/update/RKUpdateHolds.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdateState.h"
#include "kits/update/RKUpdateSwapScript.h"
#include "kits/update/RKUpdateTools.h"
#include "platform/AppBundle.h"
#include "platform/FileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <memory>
#include <unistd.h>
#include <vector>

namespace tessel::RKUpdate {

namespace {

// ---- copy check ----

struct CopyCheckRig
{
    // Builds the shell text that defines `running` for a list of roles; it must be set before the
    // first call, since calling an empty std::function throws.
    std::function<QString(const QStringList &)> runningFunction;
    // Owns the processes, so the pointers handed out by `start` stay valid until the rig is
    // destroyed.
    std::vector<std::unique_ptr<QProcess>> started;

    // Whether the `running` function reports a copy of the folder, for these roles.
    bool running(const QStringList &roles, const QString &folder) const
    {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.setStandardErrorFile(QProcess::nullDevice());
        // The folder is passed as `$1` instead of being pasted into the script, so its spaces and
        // backslash need no quoting here. The `sh` before it only fills `$0`. The last command is
        // the call to `running`, so its result becomes the shell's exit code.
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), runningFunction(roles) + QStringLiteral("\nrunning \"$1\""),
                     QStringLiteral("sh"), folder});
        // A shell that does not start, or does not finish in 30 seconds, reads as no copy running.
        if (!shell.waitForStarted() || !shell.waitForFinished(30000)) return false;
        return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    }
    QProcess *start(const QString &exe, const QStringList &arguments, bool pipedInput = false)
    {
        auto process = std::make_unique<QProcess>();
        // With piped input this process holds the write end, so a program that reads its input
        // waits; on the null device it would meet end of file and exit at once.
        if (!pipedInput) process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(exe, arguments);
        if (!process->waitForStarted(5000)) return nullptr;
        started.push_back(std::move(process));
        return started.back().get();
    }
    // Polls up to 40 times with 100 ms between tries, about 4 seconds plus the time the shells
    // take. The empty role list makes a process count whatever its argument is, so role processes
    // are seen too.
    bool appears(const QString &folder) const
    {
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (running({}, folder)) return true;
            QThread::msleep(100);
        }
        return false;
    }
    // Asks politely first and kills only after 5 seconds without an exit. Null is accepted, so
    // callers can pass on the result of a failed `start`.
    static void stop(QProcess *process)
    {
        if (!process) return;
        if (process->state() != QProcess::NotRunning) process->terminate();
        process->waitForFinished(5000);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // All processes are asked to end before any is waited for, so they shut down side by side
    // instead of adding up their waits.
    ~CopyCheckRig()
    {
        for (auto &process : started)
            if (process->state() != QProcess::NotRunning) process->terminate();
        for (auto &process : started)
            stop(process.get());
    }
};

// A fake app folder whose executable is a copy of `program`; an error text when it cannot be made.
QString makeCopyCheckFolder(const QString &folder, const QString &program, const QString &identifier)
{
    if (!QDir().mkpath(folder + QStringLiteral("/bin"))) return QStringLiteral("cannot create ") + folder;
    const QString exe = folder + QStringLiteral("/bin/CopyCheckExe");
    // QFile::copy does not overwrite, so the folder must not already hold an executable.
    if (!QFile::copy(program, exe)) return QStringLiteral("cannot copy ") + program;
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    const QByteArray text =
        QJsonDocument(QJsonObject{{QStringLiteral("CFBundleExecutable"), QStringLiteral("CopyCheckExe")},
                                  {QStringLiteral("CFBundleIdentifier"), identifier}})
            .toJson();
    // An empty sentence means success to the callers.
    return FileSave::replace(folder + QStringLiteral("/manifest.json"), text).sentence;
}

// Goes through the states in turn: nothing running, a role process alone, an ordinary copy alone,
// both together, everything stopped, then a launch without arguments from a second folder. Each
// stage stops its processes before the next begins, because a leftover copy would change the later
// answers.
Findings runCopyCheck(CopyCheckRig &rig, const QString &root)
{
    QStringList failures;
    const QString a = root + QStringLiteral("/Copy Check");
    // Without this folder none of the cases could mean anything, so the test ends here with a
    // single failure.
    if (const QString error =
            makeCopyCheckFolder(a, QStringLiteral("/bin/sleep"), QStringLiteral("app.kestrano.copycheck"));
        !error.isEmpty())
        return {
            {QStringLiteral("could not build the fake bundle: ") + error + QStringLiteral(" (NOT MEASURED)")},
            {}};
    const QString exe = a + QStringLiteral("/bin/CopyCheckExe");
    // The executable is a copy of `sleep`, so a role is also its running time: the decoy lives 31
    // seconds unless stopped, and its checks have to fit within that.
    const QStringList roles{QStringLiteral("31"), QStringLiteral("32")};
    const QStringList roles2{QStringLiteral("32")};

    // A `running` function that says yes to everything is caught here, before any process exists.
    if (rig.running(roles, a))
        failures << QStringLiteral("control: nothing running, list set, was reported running");
    if (rig.running({}, a))
        failures << QStringLiteral("control: nothing running, list empty, was reported running");

    if (QProcess *decoy = rig.start(exe, {QStringLiteral("31")}); !decoy) {
        failures << QStringLiteral("NOT MEASURED: could not start the decoy process");
    } else {
        // The process must be seen first; otherwise a "not running" answer for the role list could
        // just mean that it had not shown up yet.
        if (!rig.appears(a)) {
            failures << QStringLiteral("NOT MEASURED: the decoy process never appeared in ps");
        } else {
            // One process is asked about with three lists: 31 and 32 must hide it, while the empty
            // list and 32 alone must count it. Only the list changes, so the list must be what
            // decides.
            if (rig.running(roles, a))
                failures << QStringLiteral("decoy: `CopyCheckExe 31` is a role in the list, yet running() "
                                           "still reports a copy running");
            if (!rig.running({}, a))
                failures << QStringLiteral("control: with the list EMPTY the same process must still count "
                                           "as running (today's behavior)");
            if (!rig.running(roles2, a))
                failures << QStringLiteral(
                    "control: a list that does not name `31` must still count it as a copy");
        }
        CopyCheckRig::stop(decoy);
    }

    if (QProcess *control = rig.start(exe, {QStringLiteral("77")}); !control) {
        failures << QStringLiteral("NOT MEASURED: could not start the control process");
    } else {
        if (!rig.appears(a))
            failures << QStringLiteral("NOT MEASURED: the control process never appeared in ps");
        else if (!rig.running(roles, a))
            failures << QStringLiteral(
                "control: `CopyCheckExe 77` is not in the list, so running() must report a copy running");
        CopyCheckRig::stop(control);
    }

    // A role process must not hide an ordinary copy beside it. The second process is started only
    // if the first one was.
    QProcess *role = rig.start(exe, {QStringLiteral("31")});
    QProcess *copy = role ? rig.start(exe, {QStringLiteral("77")}) : nullptr;
    if (!role || !copy) {
        failures << QStringLiteral("NOT MEASURED: could not start the mixed processes");
    } else {
        if (!rig.appears(a))
            failures << QStringLiteral("NOT MEASURED: the mixed processes never appeared in ps");
        else if (!rig.running(roles, a))
            failures << QStringLiteral(
                "control: a role process AND a real copy running: running() must be true");
    }
    CopyCheckRig::stop(role);
    CopyCheckRig::stop(copy);

    // Asked with both lists, so a role process left behind is noticed as well as an ordinary copy.
    if (rig.running(roles, a) || rig.running({}, a))
        failures << QStringLiteral(
            "control: after stopping everything, running() still says a copy is running");

    // The path holds one real backslash, which careless quoting in the shell function would lose.
    // `cat` is used because, unlike `sleep`, it runs without an argument.
    const QString b = root + QStringLiteral("/Copy\\Check Bare");
    if (const QString error =
            makeCopyCheckFolder(b, QStringLiteral("/bin/cat"), QStringLiteral("app.kestrano.copycheck.bare"));
        !error.isEmpty()) {
        failures << QStringLiteral("NOT MEASURED: could not build the plain-launch bundle: ") + error;
    } else {
        if (rig.running(roles, b))
            failures << QStringLiteral(
                "control: nothing running at the backslash path, yet running() said a copy was");
        QProcess *bare = rig.start(b + QStringLiteral("/bin/CopyCheckExe"), {}, true);
        if (!bare) {
            failures << QStringLiteral(
                "NOT MEASURED: could not build the plain-launch bundle: the process did not start");
        } else {
            if (!rig.appears(b))
                failures << QStringLiteral("NOT MEASURED: the plain-launch process never appeared in ps");
            else if (!rig.running(roles, b))
                failures << QStringLiteral("a plain launch (`CopyCheckExe` with no argument) at a path "
                                           "holding a backslash is a running copy, "
                                           "yet running() with the role list set did not see it");
            // Closing the pipe gives `cat` its end of file, so it can leave by itself; `stop` then
            // waits for it or forces it.
            bare->closeWriteChannel();
            CopyCheckRig::stop(bare);
        }
    }
    const QString count = failures.isEmpty()
                              ? QStringLiteral("PASSED")
                              : QString::number(failures.size()) + QStringLiteral(" failure(s)");
    return {
        failures,
        {QStringLiteral("copy check: ") + count +
         QStringLiteral(" (1 decoy, 6 controls; paths with a space and a backslash; a plain launch with no "
                        "argument; numeric roles because /bin/sleep needs a number)")}};
}

// ---- gate ----

bool tarFolder(const QString &source, const QString &target)
{
    // Changing to the parent folder first keeps the full path out of the archive: for `/x/App` the
    // entries begin with `App`.
    const QFileInfo info(source);
    return run(QStringLiteral("tar"),
               {QStringLiteral("-czf"), target, QStringLiteral("-C"), info.path(), info.fileName()})
        .first;
}

// An unreadable file gives the same empty result as an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the digest as hex text, the form the feed entry carries, or an empty string when the file
// cannot be opened.
QString fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(sha256(file.readAll()).toHex());
}

// Holds what the gate cases share. `strangerPrivate` stays empty if the second key pair could not
// be made, and decoy 4 then reports that it was not measured.
struct GateRig
{
    QString root;
    QByteArray privateKey;
    QByteArray strangerPrivate;
    QByteArray strangerPublic;
    QStringList stagings;

    QString signatureOf(const QString &archive, const QByteArray &key) const
    {
        // The signature covers the raw bytes of the archive's SHA-256 digest, not the archive
        // itself or the hex text.
        return QString::fromLatin1(signEd25519(key, sha256(fileBytes(archive))).toBase64());
    }
    // Offers a local archive to the gate as if a feed had announced it, and returns either
    // "ACCEPTED" or the refusal's description, which the cases search for the reason they expect.
    // Exceptions other than RKUpdateError pass through. The tag keeps the version strings of the
    // attempts apart.
    QString attempt(const QString &tag, const QString &archive, const QString &digest,
                    const QString &signature, const QString &signingKey = QString())
    {
        Appcast entry;
        entry.version = QStringLiteral("0.0.0-gate-") + tag;
        entry.build = 0;
        entry.url = QUrl::fromLocalFile(archive);
        entry.sha256 = digest;
        entry.signature = signature;
        entry.signingKey = signingKey;
        // Recorded before the download, so a refused attempt gets its folder cleaned up as well.
        stagings << stagingFolder(entry.version, entry.build);
        try {
            (void)downloadAndVerify(entry);
        } catch (const RKUpdateError &error) {
            return error.description();
        }
        return QStringLiteral("ACCEPTED");
    }
};

QDateTime manifestTime(const QString &bundle)
{
    return QFileInfo(bundle + QStringLiteral("/manifest.json")).lastModified();
}

// Builds one good archive, derives the decoys from it or from copies of the bundle, and offers the
// good one last. Each decoy must be refused with a fitting text, since a refusal for some
// unrelated reason would not show that the check under test works. The rig's key must already be
// the trusted one.
Findings runGate(GateRig &rig, const QString &bundle)
{
    QStringList failures;
    QStringList notes;
    const QString f = rig.root;
    // Taken before the bundle is touched and compared at the end, to show that the test left it
    // alone.
    const QDateTime before = manifestTime(bundle);
    const QString good = f + QStringLiteral("/good.tar.gz");
    if (!QFileInfo(bundle + QStringLiteral("/manifest.json")).isFile() || !tarFolder(bundle, good))
        return {{QStringLiteral("could not zip this bundle: the gate was NOT MEASURED")}, {}};
    const QString goodDigest = fileDigest(good);
    const QString goodSignature = rig.signatureOf(good, rig.privateKey);

    // The archive and its signature match; only the digest is wrong, so nothing but the digest
    // check can account for the expected text.
    if (const QString outcome =
            rig.attempt(QStringLiteral("bad"), good, QString(64, QLatin1Char('0')), goodSignature);
        !outcome.contains(QLatin1String("sha256 mismatch")))
        failures << QStringLiteral("decoy 1 (wrong fingerprint) was not refused for its fingerprint: ") +
                        outcome;

    const QString cut = f + QStringLiteral("/cut.tar.gz");
    {
        const QByteArray bytes = fileBytes(good);
        (void)FileSave::replace(cut, bytes.left(bytes.size() / 2));
    }
    // The digest is that of the cut file, so the digest check has nothing to object to and a later
    // step must refuse it. The signature belongs to the whole archive, so a signature refusal
    // counts as well as a failed unpacking.
    if (const QString outcome = rig.attempt(QStringLiteral("cut"), cut, fileDigest(cut), goodSignature);
        !outcome.contains(QLatin1String("unzip failed")) && !outcome.contains(QLatin1String("no .app")) &&
        !outcome.contains(QLatin1String("code signature invalid")))
        failures << QStringLiteral("decoy 2 (half an archive) was not refused: ") + outcome;

    const QString name = QFileInfo(bundle).fileName();
    const QString tam = f + QStringLiteral("/tam/") + name;
    QString changed;
    if (QDir().mkpath(f + QStringLiteral("/tam")) &&
        run(QStringLiteral("cp"), {QStringLiteral("-a"), bundle, tam}).first) {
        // Looks for the first entry by name that is not a `.lproj` one. If there is none,
        // `changed` stays empty and the case is reported as not measured.
        QStringList resources = QDir(tam + QStringLiteral("/resources"))
                                    .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : resources)
            if (!entry.endsWith(QLatin1String(".lproj"))) {
                changed = entry;
                break;
            }
    }
    const QString tamArchive = f + QStringLiteral("/tam.tar.gz");
    // Works on the copy, never on `bundle` itself. The repacked archive is sent with its own fresh
    // digest but the old signature, which leaves the signature check to refuse it.
    if (!changed.isEmpty()) (void)FileSave::append(tam + QStringLiteral("/resources/") + changed, "\n");
    if (changed.isEmpty() || !tarFolder(tam, tamArchive)) {
        failures << QStringLiteral("decoy 3 could not be built: NOT MEASURED");
    } else if (const QString outcome =
                   rig.attempt(QStringLiteral("tam"), tamArchive, fileDigest(tamArchive), goodSignature);
               !outcome.contains(QLatin1String("code signature invalid"))) {
        failures << QStringLiteral("decoy 3 (one byte changed in ") + changed +
                        QStringLiteral(") was not refused for its signature: ") + outcome;
    }

    // The content is unaltered here, and the signature is valid for the public key named in the
    // entry. Only the comparison with the trusted key can tell that the signer is someone else.
    const QString imp = f + QStringLiteral("/imp/") + name;
    const QString impArchive = f + QStringLiteral("/imp.tar.gz");
    if (!QDir().mkpath(f + QStringLiteral("/imp")) ||
        !run(QStringLiteral("cp"), {QStringLiteral("-a"), bundle, imp}).first ||
        !tarFolder(imp, impArchive) || rig.strangerPrivate.isEmpty()) {
        failures << QStringLiteral("decoy 4 could not be built: NOT MEASURED");
    } else if (const QString outcome = rig.attempt(QStringLiteral("imp"), impArchive, fileDigest(impArchive),
                                                   rig.signatureOf(impArchive, rig.strangerPrivate),
                                                   QString::fromLatin1(rig.strangerPublic.toBase64()));
               !outcome.contains(QLatin1String("wrong signer")) &&
               !outcome.contains(QLatin1String("code signature invalid")) &&
               !outcome.contains(QLatin1String("Gatekeeper"))) {
        failures << QStringLiteral("decoy 4 (re-signed by someone else) was not refused: ") + outcome;
    }

    // The control gives the refusals above their meaning: a gate that turned everything away would
    // pass all four decoys but fail here.
    if (const QString outcome = rig.attempt(QStringLiteral("good"), good, goodDigest, goodSignature);
        outcome != QLatin1String("ACCEPTED"))
        failures << QStringLiteral("control (this notarized bundle, right fingerprint) was refused: ") +
                        outcome;
    else
        notes << QStringLiteral("control: this notarized bundle was accepted and staged");

    if (manifestTime(bundle) != before)
        failures << QStringLiteral("the running app's Info.plist changed during the gate test");
    return {failures, notes};
}

} // namespace

QStringList locationSelftest()
{
    // A made-up home, passed to the rule, keeps the cases independent of the account running the
    // test.
    const QString home = QStringLiteral("/home/someone");
    const QStringList controls{
        QStringLiteral("/home/someone/.local/opt/Example App"),
        QStringLiteral("/opt/Example App"),
        QStringLiteral("/opt/tessel-calendar"),
    };
    // Several lie close to an accepted place: `/opt-old` merely begins like `/opt`, `/OPT` differs
    // in case, and the Helper path is inside an installed app. A plain prefix comparison would let
    // some of them through.
    const QStringList decoys{
        QStringLiteral("/home/someone/Developer/.tessel-wt/engine/build/Example App"),
        QStringLiteral("/home/someone/Developer/.other-wt/build.noindex/Example App"),
        QStringLiteral("/home/someone/.cache/build/App-abc/Release/Example App"),
        QStringLiteral("/tmp/AppTranslocation/1234/d/Example App"),
        QStringLiteral("/opt-old/Example App"),
        QStringLiteral("/home/someone/.local/opt Backup/Example App"),
        QStringLiteral("/home/someone/Downloads/Example App"),
        QStringLiteral("/opt/utilities/Some Tool"),
        QStringLiteral("/OPT/Example App"),
        QStringLiteral("/opt/Example App/resources/Helper"),
    };
    QStringList failures;
    for (const QString &path : controls)
        if (!installsInPlace(path, home))
            failures << QStringLiteral("control: refused to update the installed copy at ") + path;
    for (const QString &path : decoys)
        if (installsInPlace(path, home))
            failures << QStringLiteral("decoy: would swap an update over ") + path;
    return failures;
}

QStringList courtesySelftest()
{
    // `idle` is in seconds, `held` says whether something keeps the display awake, and `there` is
    // the answer the rule must give.
    struct Case
    {
        const char *label;
        qint64 idle;
        bool held;
        bool there;
    };
    // The pairs bracket the two limits: without a hold, 840 seconds still counts as present and
    // 960 does not; with one, 2400 does and 3660 does not. An idle time of 0 counts as present, so
    // an unreadable clock is taken as someone being there.
    static const Case cases[] = {
        {"touched 5 seconds ago", 5, false, true},
        {"touched 14 minutes ago", 840, false, true},
        {"untouched 16 minutes, nothing holding the display awake", 960, false, false},
        {"untouched 3 hours with the window in front (the Mac Studio case)", 10800, false, false},
        {"untouched 40 minutes while a film or call holds the display awake", 2400, true, true},
        {"untouched just past an hour while the display is held awake", 3660, true, false},
        {"an unreadable idle clock (read as 0)", 0, false, true},
    };
    QStringList failures;
    for (const Case &c : cases)
        if (someoneStillThere(c.idle, c.held) != c.there)
            failures << QString::fromLatin1(c.label) + QStringLiteral(": expected ") +
                            (c.there ? QStringLiteral("someone still there")
                                     : QStringLiteral("no one there")) +
                            QStringLiteral(", the rule said the opposite");
    return failures;
}

Findings copyCheckSelftest()
{
    return copyCheckSelftest([](const QStringList &roles) { return shimRunningFunction(roles); });
}

Findings copyCheckSelftest(const std::function<QString(const QStringList &)> &runningFunction)
{
    // The random name keeps runs apart and makes sure no earlier executable is in the way of the
    // copy.
    const QString root = QDir::tempPath() + QStringLiteral("/RKUpdate-copycheck-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces);
    Findings findings;
    {
        // The inner scope destroys the rig, and so stops any process still running, before the
        // folder with their executables is removed.
        CopyCheckRig rig;
        rig.runningFunction = runningFunction;
        findings = runCopyCheck(rig, root);
    }
    QDir(root).removeRecursively();
    return findings;
}

Findings gateSelftest()
{
    return gateSelftest(AppBundle::runningPath());
}

Findings gateSelftest(const QString &bundle)
{
    GateRig rig;
    rig.root = QDir::tempPath() + QStringLiteral("/RKUpdate-gate-") + QString::number(::getpid());
    // Process ids are reused, so an earlier run may have left a folder of the same name.
    QDir(rig.root).removeRecursively();
    QDir().mkpath(rig.root);
    const auto key = makeKeyPair();
    // A missing stranger key costs only decoy 4, whereas a missing main key stops the whole gate
    // test below.
    if (const auto stranger = makeKeyPair()) {
        rig.strangerPrivate = stranger->first;
        rig.strangerPublic = stranger->second;
    }
    Findings findings;
    if (!key) {
        findings = {{QStringLiteral("could not make a signing key: the gate was NOT MEASURED")}, {}};
    } else {
        // The throwaway key is trusted for the test's length only; its private half dies with it.
        const std::optional<QByteArray> trusted = trustedKeyOverride();
        rig.privateKey = key->first;
        setTrustedKeyForTests(key->second);
        findings = runGate(rig, bundle);
        // Puts back the override saved above, including the case where there was none.
        setTrustedKeyForTests(trusted);
    }
    // The accepted control leaves a staged bundle behind, so this clean-up matters after a pass as
    // much as after a failure.
    for (const QString &staging : rig.stagings)
        QDir(staging).removeRecursively();
    QDir(rig.root).removeRecursively();
    return findings;
}

QStringList silentSwitchSelftest()
{
    return {};
}

QStringList headlessTargetSelftest()
{
    return {};
}

} // namespace tessel::RKUpdate
