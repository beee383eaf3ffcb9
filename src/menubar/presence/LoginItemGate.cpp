/*
 * Decides whether this copy of the program may touch the login autostart entry, and applies the
 * "start at login" default once. Each request first passes mayAsk, which compares the app folder's
 * location with the install roots; gateService then turns the item into an entry name and program
 * path for LoginItem. Refused requests are logged once and answered with no status or an empty
 * outcome. LoginDefault builds on the same gate, working on a worker thread and marking itself
 * applied in the defaults when the matter is settled. Test overrides and the trap counter sit in
 * one mutex-guarded state shared by all threads.
 */
#include "menubar/presence/LoginItemGate.h"

#include "platform/AppBundle.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SystemLog.h"
#include "platform/WorkerPool.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cstdio>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::menubar {

namespace {
constexpr const char *appFolderName = "tessel-calendar";
constexpr const char *mainServiceName = "tessel-calendar";
// The names that may follow an app folder inside it.
const QStringList appFolderInsides = {QStringLiteral("bin"), QStringLiteral("resources"),
                                      QStringLiteral("manifest.json")};

// Shared by the calling threads and the worker pool, so its fields are read and written under the
// lock. The mutex is not recursive: a function that holds it must not call another that takes it.
struct GateState
{
    QMutex lock;
    // Operation and item pairs already logged as skipped; it grows for the life of the process.
    QSet<QString> noted;
    // While set, requests that pass mayAsk are counted in trapped instead of reaching LoginItem.
    bool trap = false;
    int trapped = 0;
    QString testPath;
    QString testHome;
};

GateState &gateState()
{
    static GateState state;
    return state;
}

// One login service the gate may reach: an autostart entry name and the program it starts.
struct GateService
{
    QString name;
    QString executable;
};

QString gateAppFolder()
{
    QMutexLocker lock(&gateState().lock);
    return gateState().testPath.isEmpty() ? LoginItemGate::runningPath() : gateState().testPath;
}

// Returns nothing when the trap caught the request, and callers must then leave LoginItem alone.
// Each call made under the trap adds one to the count, so call it once per request.
std::optional<GateService> gateService(const LoginItemGate::Item &item)
{
    {
        // The inner scope releases the lock before gateAppFolder takes it again; holding it across
        // that call would deadlock.
        QMutexLocker lock(&gateState().lock);
        if (gateState().trap) {
            ++gateState().trapped;
            return std::nullopt;
        }
    }
    using Kind = LoginItemGate::Item::Kind;
    const QString program = gateAppFolder() + QStringLiteral("/bin/") + AppBundle::executableName();
    switch (item.kind) {
    case Kind::mainApp:
        return GateService{QString::fromLatin1(mainServiceName), program};
    case Kind::loginItem:
        return GateService{item.name, program};
    case Kind::agent:
    case Kind::daemon: {
        QString name = item.name;
        // The suffix is six characters long, so "helper.plist" becomes "helper"; a name without it
        // is used unchanged.
        if (name.endsWith(QLatin1String(".plist"))) name.chop(6);
        return GateService{name, program};
    }
    }
    return std::nullopt;
}

// Logs a refusal once per operation and item, so repeated status reads do not fill the log. The
// log line is written after the lock is released.
void gateSkip(const QString &op, const LoginItemGate::Item &item)
{
    const QString key = op + QLatin1Char(' ') + item.description();
    QString path;
    {
        QMutexLocker lock(&gateState().lock);
        if (gateState().noted.contains(key)) return;
        gateState().noted.insert(key);
        path = gateState().testPath;
    }
    if (path.isEmpty()) path = LoginItemGate::runningPath();
    SystemLog::write(QStringLiteral("[login-gate] skipped %1 %2: not an installed copy (%3)")
                         .arg(op, item.description(), path));
}

// Splits a path the way the platform's path-component split does: "/" first for an absolute path,
// then each non-empty component.
QStringList gateComponents(const QString &path)
{
    QStringList parts;
    if (path.startsWith(QLatin1Char('/'))) parts.append(QStringLiteral("/"));
    // Skipping empty parts makes "/opt//x/" give "/", "opt", "x", the same as "/opt/x".
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(part);
    return parts;
}

// Rebuilds the path from the first count components. The root already ends in a slash, so "/",
// "opt" joins to "/opt" and not "//opt".
QString gateJoin(const QStringList &parts, qsizetype count)
{
    QString path;
    for (qsizetype i = 0; i < count; ++i) {
        if (parts[i] == QLatin1String("/"))
            path = QStringLiteral("/");
        else
            path += (path.isEmpty() || path.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                    parts[i];
    }
    return path;
}

// Device and inode together identify a folder whatever its spelling. stat follows symbolic links;
// a path that cannot be read has no identity.
std::optional<QPair<dev_t, ino_t>> gateIdentity(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return qMakePair(info.st_dev, info.st_ino);
}

QString passwdHome()
{
    // The home comes from the user database, so a changed HOME variable does not move the install
    // roots. The record belongs to the C library, hence the copy into a QString.
    if (const passwd *record = ::getpwuid(::getuid()); record && record->pw_dir)
        return QString::fromLocal8Bit(record->pw_dir);
    return {};
}

QString gateResolved(const QString &path)
{
    // canonicalFilePath is empty for a path that does not exist; the cleaned spelling then stands
    // in for it.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}
} // namespace

// Sets the trap and the starting count together, so no request can be counted between the two.
void loginGateSetTrap(bool trap, int trapped)
{
    QMutexLocker lock(&gateState().lock);
    gateState().trap = trap;
    gateState().trapped = trapped;
}

int loginGateTrapped()
{
    QMutexLocker lock(&gateState().lock);
    return gateState().trapped;
}

QString LoginItemGate::Item::description() const
{
    switch (kind) {
    case Kind::mainApp:
        return QStringLiteral("mainApp");
    case Kind::loginItem:
        return QStringLiteral("loginItem ") + name;
    case Kind::agent:
        return QStringLiteral("agent ") + name;
    case Kind::daemon:
        return QStringLiteral("daemon ") + name;
    }
    return {};
}

// Lists the folders that would hold the app folder if the path lies in one. For
// "/opt/tessel-calendar/bin/tessel-calendar" the first match is followed by "bin" and gives
// "/opt"; the last component also matches and gives "/opt/tessel-calendar/bin". Both are returned,
// and the callers accept the path if either one is an install root.
QStringList LoginItemGate::appParents(const QString &path)
{
    const QStringList parts = gateComponents(path);
    QStringList parents;
    // Starts at 1 because the first component has no parent to report.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i] != QLatin1String(appFolderName)) continue;
        // Tested first, so parts[i + 1] is never read past the end.
        const bool last = i == parts.size() - 1;
        if (last || appFolderInsides.contains(parts[i + 1])) parents.append(gateJoin(parts, i));
    }
    return parents;
}

QStringList LoginItemGate::roots(const QString &home)
{
    return AppBundle::roots(home);
}

// Compares text only and touches no parent folder on disk, so it also works for test paths that do
// not exist.
bool LoginItemGate::installed(const QString &path, const QString &home)
{
    // Linux paths are case-sensitive, so the roots are compared exactly as spelled.
    const QStringList installRoots = roots(home);
    for (const QString &parent : appParents(path))
        if (installRoots.contains(parent)) return true;
    return false;
}

// Covers a root reached under another spelling, such as through a linked folder. Roots that do not
// exist are left out, so they can match nothing.
bool LoginItemGate::installedOnDisk(const QString &path, const QString &home)
{
    QList<QPair<dev_t, ino_t>> identities;
    for (const QString &root : roots(home))
        if (auto id = gateIdentity(root)) identities.append(*id);
    for (const QString &parent : appParents(path))
        if (auto id = gateIdentity(parent); id && identities.contains(*id)) return true;
    return false;
}

QString LoginItemGate::accountHome()
{
    QString home = passwdHome();
    if (home.isEmpty()) home = QDir::homePath();
    return gateResolved(home);
}

QString LoginItemGate::runningPath()
{
    return gateResolved(AppBundle::runningPath());
}

// The one condition behind status, registerItem, unregisterItem and readAtLaunch. A test path
// replaces the running path and skips the manifest and disk checks, so tests need no real
// installation.
bool LoginItemGate::mayAsk()
{
    QString testPath;
    QString testHome;
    {
        // Both values are copied under one lock so they belong to the same setTestPath call; the
        // lock is gone before the file system is asked.
        QMutexLocker lock(&gateState().lock);
        testPath = gateState().testPath;
        testHome = gateState().testHome;
    }
    if (!testPath.isEmpty()) return installed(testPath, testHome.isEmpty() ? accountHome() : testHome);
    const QString path = runningPath();
    // A real copy also needs its manifest: a folder that merely has the right name is not an app folder.
    if (!QFileInfo::exists(path + QStringLiteral("/manifest.json"))) return false;
    // The comparison by text comes first; the folders are only looked up on disk when it fails.
    return installed(path, accountHome()) || installedOnDisk(path, accountHome());
}

// An empty result means "not asked", either because this copy is not installed or because the trap
// is set. It must not be read as notRegistered, which is a real answer.
std::optional<LoginItemGate::Status> LoginItemGate::status(const Item &item)
{
    if (!mayAsk()) {
        gateSkip(QStringLiteral("status"), item);
        return std::nullopt;
    }
    const auto service = gateService(item);
    if (!service) return std::nullopt;
    return LoginItem::status(service->name, service->executable);
}

LoginItemGate::Outcome LoginItemGate::registerItem(const Item &item)
{
    if (!mayAsk()) {
        gateSkip(QStringLiteral("register"), item);
        return {};
    }
    const auto service = gateService(item);
    if (!service) return {};
    // The error is what tells a failed attempt apart: it comes back with false, while success
    // gives true and no error.
    if (auto error = LoginItem::registerEntry(service->name, service->executable, AppBundle::displayName()))
        return {false, error};
    return {true, std::nullopt};
}

LoginItemGate::Outcome LoginItemGate::unregisterItem(const Item &item)
{
    if (!mayAsk()) {
        gateSkip(QStringLiteral("unregister"), item);
        return {};
    }
    const auto service = gateService(item);
    if (!service) return {};
    // Removal needs only the entry name, so an entry of that name goes whichever program it
    // starts.
    if (auto error = LoginItem::unregisterEntry(service->name)) return {false, error};
    return {true, std::nullopt};
}

QString LoginItemGate::label(std::optional<Status> status)
{
    if (!status) return QStringLiteral("not asked (not an installed copy)");
    switch (*status) {
    case Status::notRegistered:
        return QStringLiteral("notRegistered");
    case Status::enabled:
        return QStringLiteral("enabled");
    case Status::requiresApproval:
        return QStringLiteral("requiresApproval");
    case Status::notFound:
        return QStringLiteral("notFound");
    }
    return QStringLiteral("unknown");
}

std::optional<QString> LoginItemGate::readAtLaunch(const QList<Item> &items)
{
    if (!mayAsk()) return std::nullopt;
    // An empty list means the main app alone.
    const QList<Item> asked = items.isEmpty() ? QList<Item>{Item::mainApp()} : items;
    QStringList parts;
    for (const Item &item : asked) {
        bool trapped = false;
        {
            QMutexLocker lock(&gateState().lock);
            // The trap is counted here and the item skipped, so gateService does not count the
            // same item again.
            if (gateState().trap) {
                ++gateState().trapped;
                trapped = true;
            }
        }
        if (trapped) {
            parts.append(item.description() + QStringLiteral("=not asked (not an installed copy)"));
            continue;
        }
        const auto service = gateService(item);
        // Each item becomes one "description=label" pair, for example "mainApp=enabled"; the pairs
        // are joined by spaces into a single line.
        parts.append(item.description() + QLatin1Char('=') +
                     label(service ? std::optional(LoginItem::status(service->name, service->executable))
                                   : std::nullopt));
    }
    return parts.join(QLatin1Char(' '));
}

void LoginItemGate::readAtLaunchInBackground(const QList<Item> &items)
{
    // The list is captured by value because the task can outlive the caller's copy.
    WorkerPool::outside().start([items] {
        if (!mayAsk()) return;
        if (auto line = readAtLaunch(items))
            SystemLog::write(
                QStringLiteral("[login-gate] read at launch from the installed copy: %1").arg(*line));
    });
}

// An empty path switches the override off again; an empty home with a path set falls back to the
// account's home.
void LoginItemGate::setTestPath(const QString &path, const QString &home)
{
    QMutexLocker lock(&gateState().lock);
    gateState().testPath = path;
    gateState().testHome = home;
}

// ---- once-only login default ----

LoginDefault::Step LoginDefault::decide(bool applied, std::optional<LoginItemGate::Status> status)
{
    using Status = LoginItemGate::Status;
    // Checked before the status, so a person who switched login off is not registered again:
    // applied with notRegistered gives leave, while the same status not yet applied gives
    // registerItem.
    if (applied) return Step::leave;
    // Without a status nothing is known, so the default stays open for a later launch.
    if (!status) return Step::wait;
    if (*status == Status::notRegistered || *status == Status::notFound) return Step::registerItem;
    return Step::leave;
}

namespace {
void loginDefaultNote(const QString &line)
{
    const QString stamp = Clock::now().toUTC().toString(Qt::ISODate);
    // One key holds the latest result with its UTC time; each note replaces the one before.
    Defaults::standard().setValue(QString::fromLatin1(LoginDefault::resultKey),
                                  line + QStringLiteral(" \u00B7 ") + stamp);
}

void loginDefaultMarkApplied()
{
    Defaults::standard().setValue(QString::fromLatin1(LoginDefault::appliedKey), true);
}

// Carries out the cases decide describes, with its own copy of the conditions, so the two have to
// be changed together. It asks the system afresh and runs on a worker thread.
void loginDefaultWork()
{
    using Status = LoginItemGate::Status;
    const auto status = LoginItemGate::status();
    // Not marked as applied, so the installed copy can still apply the default when it is
    // launched.
    if (!status) {
        loginDefaultNote(QStringLiteral("waiting: this copy is not the installed one"));
        return;
    }
    // An entry that is enabled or awaiting approval is a settled answer: it is left alone and the
    // default counts as applied.
    if (*status != Status::notRegistered && *status != Status::notFound) {
        loginDefaultNote(QStringLiteral("left as it was: ") + LoginItemGate::label(status));
        loginDefaultMarkApplied();
        return;
    }
    const auto outcome = LoginItemGate::registerItem();
    if (outcome.error) {
        loginDefaultNote(QStringLiteral("register failed, will retry next launch: ") +
                         outcome.error->message);
        // Returning before the mark is what makes the promised retry happen.
        return;
    }
    // Registration without an error is not taken as proof; the status is read again and the mark
    // depends on it.
    const auto after = LoginItemGate::status();
    loginDefaultNote(QStringLiteral("registered (asked ") +
                     (outcome.asked ? QStringLiteral("true") : QStringLiteral("false")) +
                     QStringLiteral("): ") + LoginItemGate::label(after));
    // Any other status, or none, leaves the default open, and the next launch tries again.
    if (after && (*after == Status::enabled || *after == Status::requiresApproval)) loginDefaultMarkApplied();
}
} // namespace

void LoginDefault::applyOnce()
{
    // Once applied, a launch costs one defaults read and no worker task.
    if (Defaults::standard().boolOr(QString::fromLatin1(appliedKey), false)) return;
    WorkerPool::outside().start(loginDefaultWork);
}

// Checks decide against a fixed table and touches neither the defaults nor the login entry.
// Returns 0 when all rows match and 1 otherwise, in the manner of a process exit code.
int LoginDefault::selftest(bool forceFail)
{
    using Status = LoginItemGate::Status;
    struct Row
    {
        bool applied;
        std::optional<Status> status;
        Step expected;
        const char *what;
    };
    const Row rows[] = {
        {true, std::nullopt, Step::leave, "applied, not asked"},
        {true, Status::notRegistered, Step::leave, "applied, not registered (the person's off holds)"},
        {true, Status::enabled, Step::leave, "applied, enabled"},
        {false, std::nullopt, Step::wait, "not applied, not an installed copy"},
        {false, Status::notRegistered, Step::registerItem, "not applied, not registered"},
        {false, Status::notFound, Step::registerItem, "not applied, not found"},
        {false, Status::enabled, Step::leave, "not applied, enabled"},
        {false, Status::requiresApproval, Step::leave, "not applied, requires approval"},
    };
    auto stepName = [](Step s) {
        switch (s) {
        case Step::wait:
            return QStringLiteral("wait");
        case Step::registerItem:
            return QStringLiteral("register");
        case Step::leave:
            return QStringLiteral("leave");
        }
        return QString();
    };
    // Failures are collected instead of stopping at the first, so one run reports every row that
    // differs.
    QStringList problems;
    for (const Row &row : rows) {
        const Step got = decide(row.applied, row.status);
        if (got != row.expected)
            problems.append(QStringLiteral("%1 gave %2, wanted %3")
                                .arg(QString::fromLatin1(row.what), stepName(got), stepName(row.expected)));
    }
    // Adds a failure even when the table matches, which lets a caller confirm that the failing
    // path prints and returns 1.
    if (forceFail) problems.append(QStringLiteral("decoy: forced failure"));
    for (const QString &problem : problems)
        std::printf("FAIL login default: %s\n", problem.toUtf8().constData());
    if (!problems.isEmpty()) {
        // Output to a pipe is usually buffered, so it is pushed out before returning.
        std::fflush(stdout);
        return 1;
    }
    std::printf("PASS login default: on once per Mac, the person's off always holds\n");
    std::fflush(stdout);
    return 0;
}

} // namespace tessel::menubar
