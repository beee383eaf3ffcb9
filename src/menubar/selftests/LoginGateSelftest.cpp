/*
 * Checks the rule that decides which copy of the app may talk to the login service, printing PASS
 * or FAIL per check. The path rule is tried on a table of invented paths, then against the real
 * disk and account record. After that a test path makes the process pose as a refused copy and
 * then as an installed one, while a trap counts the calls that would reach the service. Trap and
 * test path are state shared with the gate, so both are set before the calls they govern and reset
 * before the optional check of the running copy.
 */
#include "menubar/selftests/LoginGateSelftest.h"

#include "menubar/presence/LoginItemGate.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace tessel::menubar::LoginGateSelftest {

int run(const QStringList &args)
{
    using namespace LoginItemGate;
    int failures = 0;
    // A failed check only raises the count, so the checks after it still run and report.
    auto check = [&failures](bool ok, const QString &label) {
        std::printf("%s  %s\n", ok ? "PASS" : "FAIL", label.toUtf8().constData());
        if (!ok) ++failures;
    };

    struct Row
    {
        const char *path;
        const char *home;
        bool expected;
        const char *label;
    };
    const QString stagingPath = QStringLiteral("/home/x/.work/tessel/build/release-288/tessel-calendar");
    // What counts is the folder that holds the app folder: /opt, or .local/opt under the given
    // home. A path deeper inside the app, such as bin/tessel-calendar, is still accepted, but
    // /opt/tessel-calendar/tessel-calendar is refused as a copy nested in a plain folder. The home
    // is passed in, so the rows can use accounts that don't exist here.
    const Row rows[] = {
        {"/opt/tessel-calendar", "/home/x", true, "/opt copy may ask"},
        {"/home/x/.local/opt/tessel-calendar", "/home/x", true, "~/.local/opt copy may ask"},
        {"/opt/tessel-calendar/resources/helper", "/home/x", true,
         "a helper inside the installed app may ask"},
        {"/opt/tessel-calendar/bin/tessel-calendar", "/home/x", true,
         "the binary inside the installed app may ask"},
        {"/opt/Old/tessel-calendar", "/home/x", false, "a copy in a SUBFOLDER of /opt may NOT ask"},
        {"/home/x/.work/tessel/build/release-288/tessel-calendar", "/home/x", false,
         "a staging copy in a build folder may NOT ask"},
        {"/home/x/Developer/tessel/build/stage/tessel-calendar/resources/helper", "/home/x", false,
         "a helper inside a staged copy may NOT ask"},
        {"/tmp/capture/tessel-calendar", "/home/x", false, "capture copy in /tmp may NOT ask"},
        {"/home/x/Developer/opt-old/tessel-calendar", "/home/x", false,
         "a folder merely NAMED opt elsewhere may NOT ask"},
        {"/home/y/.local/opt/tessel-calendar", "/home/x", false,
         "another account's ~/.local/opt may NOT ask"},
        {"/home/x/Developer/tessel/build/src/tessel-calendar", "/home/x", false, "a bare binary may NOT ask"},
        {"//opt//tessel-calendar", "/home/x", true, "a doubled-slash spelling of /opt may ask"},
        // Linux paths are case-sensitive: /OPT is another folder, not a spelling of /opt.
        {"/OPT/tessel-calendar", "/home/x", false, "a case variant of the install folder may NOT ask"},
        {"/opt/tessel-calendar/tessel-calendar", "/home/x", false,
         "a copy inside a plain folder named like the app folder in /opt may NOT ask"},
        {"/home/tessel-calendar/Developer/build/tessel-calendar", "/home/tessel-calendar", false,
         "a folder that merely has the app folder's name above the install folder does not make a copy "
         "installed"},
    };
    for (const Row &row : rows)
        check(installed(QString::fromUtf8(row.path), QString::fromUtf8(row.home)) == row.expected,
              QString::fromUtf8(row.label));

    check(installedOnDisk(QStringLiteral("/opt/tessel-calendar"), accountHome()),
          QStringLiteral("/opt is found by identity on disk"));
    check(!installedOnDisk(QDir::tempPath() + QStringLiteral("/build/tessel-calendar"), accountHome()),
          QStringLiteral("a staging folder is NOT found by identity on disk"));

    // The expected home is read from the account database, independently of accountHome().
    // canonicalFilePath() resolves links but returns an empty string for a folder that doesn't
    // exist, hence the fallback to the cleaned text.
    QString recordHome;
    if (const passwd *record = ::getpwuid(::getuid()); record && record->pw_dir) {
        recordHome = QFileInfo(QString::fromLocal8Bit(record->pw_dir)).canonicalFilePath();
        if (recordHome.isEmpty()) recordHome = QDir::cleanPath(QString::fromLocal8Bit(record->pw_dir));
    }
    // The emptiness test makes a missing account record fail, even if accountHome() were empty
    // too.
    check(!recordHome.isEmpty() && recordHome == accountHome(),
          QStringLiteral("account home is the account record's home"));

    // A refused copy: the trap counts every call that would reach the login service.
    loginGateSetTrap(true, 0);
    setTestPath(stagingPath);
    {
        // Four entry points are tried: status and the launch read must give no value, and both
        // changes must report neither an asked service nor an error.
        const bool noStatus = !status(Item::mainApp()).has_value();
        const Outcome reg = registerItem(Item::mainApp());
        const Outcome unreg = unregisterItem(Item::agent(QStringLiteral("x.plist")));
        const bool noRead =
            !readAtLaunch({Item::mainApp(), Item::loginItem(QStringLiteral("x"))}).has_value();
        check(noStatus && !reg.asked && !reg.error && !unreg.asked && !unreg.error && noRead &&
                  loginGateTrapped() == 0,
              QStringLiteral("a refused copy gets nil / false from every entry point and reaches the login "
                             "service 0 times"));
    }
    // An installed copy reaches the service once per call.
    setTestPath(QStringLiteral("/opt/tessel-calendar"));
    loginGateSetTrap(true, 0);
    {
        (void)status(Item::mainApp());
        (void)registerItem(Item::mainApp());
        (void)unregisterItem(Item::mainApp());
        (void)readAtLaunch();
        // The count must be exactly 4, one for each call above, so a call that reached the service
        // twice would fail as well.
        check(loginGateTrapped() == 4,
              QStringLiteral("an installed copy reaches the login service once per call (4 calls)"));
    }
    // Trap and test path go back first, because the next check is about the path this process
    // really runs from.
    loginGateSetTrap(false, 0);
    setTestPath(QString());

    if (args.contains(QStringLiteral("--expect-refused")))
        check(!mayAsk(),
              QStringLiteral("this copy (") + runningPath() + QStringLiteral(") is refused by the gate"));
    // Adds one failure on purpose, so a caller can confirm that a failing run really ends with
    // status 1.
    if (args.contains(QStringLiteral("--force-fail"))) {
        std::printf("FAIL  force-fail decoy (must FAIL)\n");
        ++failures;
    }
    if (failures == 0)
        std::printf("login gate selftest: PASS\n");
    else
        std::printf("login gate selftest: %d FAIL\n", failures);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}

} // namespace tessel::menubar::LoginGateSelftest
