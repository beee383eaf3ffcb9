#include "kits/feedback/FeedbackScreenshotWatcher.h"

#include "kits/feedback/Feedback.h"
#include "platform/ActiveWindow.h"
#include "platform/Clock.h"
#include "platform/Guarded.h"
#include "platform/PathWatch.h"
#include "platform/SerialQueue.h"
#include "platform/WindowHints.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <cstdlib>
#include <dirent.h>
#include <utility>

namespace tessel {

namespace {
// Where the folder is listed and the processes are looked at: one worker for the process, in order.
SerialQueue &screenshotWatcherQueue()
{
    static SerialQueue *queue = new SerialQueue(QStringLiteral("tessel.feedback.screenshots"));
    return *queue;
}

Guarded<QString> &screenshotWatcherProcRoot()
{
    static Guarded<QString> root;
    return root;
}

QString screenshotWatcherProcs()
{
    const QString root = screenshotWatcherProcRoot().get();
    return root.isEmpty() ? QStringLiteral("/proc") : root;
}

QString &screenshotWatcherFolderOverride()
{
    static QString folder;
    return folder;
}

// The folder screenshots go to once it exists: the override, else the pictures folder's "Screenshots".
QString screenshotWatcherPreferred()
{
    QString folder = screenshotWatcherFolderOverride();
    if (folder.isEmpty()) {
        QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (pictures.isEmpty()) pictures = QDir::homePath() + QStringLiteral("/Pictures");
        folder = pictures + QStringLiteral("/Screenshots");
    }
    if (folder == QStringLiteral("~") || folder.startsWith(QStringLiteral("~/")))
        folder = QDir::homePath() + folder.mid(1);
    return QDir::cleanPath(folder);
}

double screenshotWatcherSeconds(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}
} // namespace

FeedbackScreenshotWatcher::FeedbackScreenshotWatcher(QObject *parent)
    : QObject(parent), m_toolScan(std::make_shared<ToolScan>())
{
}

FeedbackScreenshotWatcher::~FeedbackScreenshotWatcher() = default;

QStringList FeedbackScreenshotWatcher::screenshotTools()
{
    return {QStringLiteral("gnome-screenshot"), QStringLiteral("spectacle"), QStringLiteral("flameshot"),
            QStringLiteral("xfce4-screenshooter"), QStringLiteral("ksnip")};
}

bool FeedbackScreenshotWatcher::isScreenshotTool(const QString &comm)
{
    const QString name = comm.trimmed();
    if (name.isEmpty()) return false;
    for (const QString &tool : screenshotTools())
        if (name == tool || (name.size() == 15 && tool.startsWith(name))) return true;
    return false;
}

// The processes seen by the poll's last look, so that a look reads the names of new processes alone.
// A process's name changes when it runs another program, which a new one often does just after it
// starts (a fork, then an exec): its name is read on its first few looks. Used on the worker only.
struct FeedbackScreenshotWatcher::ToolScan
{
    static constexpr int nameLooks = 3;
    struct Seen
    {
        bool tool = false;
        bool resident = false;
        int looks = 0;
    };
    QHash<qint64, Seen> seen;
    bool looked = false;

    // With `residentsAside`, the tools found by the first look (a tray tool that runs all session, there
    // before this program) are not counted: only a tool started since then is one taking a screenshot.
    // With `settle`, the tools found running are set aside the same way from now on: the watched
    // program has come to the front while they run, so whatever screenshot brought them is over, and
    // one that stays (a tray tool started after this program) takes no screenshot by running.
    bool look(const QString &procRoot, bool residentsAside, bool settle = false)
    {
        const bool first = !std::exchange(looked, true);
        QHash<qint64, Seen> next;
        next.reserve(seen.size());
        bool any = false;
        DIR *dir = ::opendir(QFile::encodeName(procRoot).constData());
        if (!dir) return false;
        while (const dirent *entry = ::readdir(dir)) {
            char *end = nullptr;
            const long long pid = std::strtoll(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0') continue;
            Seen process = seen.value(pid);
            if (process.looks < nameLooks) {
                QFile comm(procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/comm"));
                process.tool =
                    comm.open(QIODevice::ReadOnly) && isScreenshotTool(QString::fromUtf8(comm.read(64)));
            }
            if (((first && residentsAside) || settle) && process.tool) process.resident = true;
            ++process.looks;
            any = any || (process.tool && !process.resident);
            next.insert(pid, process);
        }
        ::closedir(dir);
        seen.swap(next);
        return any;
    }
};

bool FeedbackScreenshotWatcher::helperIsRunning(const QString &procRoot)
{
    return ToolScan().look(procRoot, false);
}

void FeedbackScreenshotWatcher::setProcRoot(const QString &path)
{
    screenshotWatcherProcRoot().set(path);
}

QString FeedbackScreenshotWatcher::screenshotFolder()
{
    const QString preferred = screenshotWatcherPreferred();
    if (!screenshotWatcherFolderOverride().isEmpty() || QFileInfo(preferred).isDir()) return preferred;
    return QFileInfo(preferred).path();
}

void FeedbackScreenshotWatcher::setScreenshotFolder(const QString &path)
{
    screenshotWatcherFolderOverride() = path;
}

bool FeedbackScreenshotWatcher::isStillCapture(const std::optional<QStringList> &types)
{
    if (!types) return true;
    for (const QString &type : *types)
        if (type.startsWith(QStringLiteral("video/")) || type.startsWith(QStringLiteral("audio/")))
            return false;
    return true;
}

bool FeedbackScreenshotWatcher::isFreshScreenshot(const std::optional<QString> &path,
                                                  const std::optional<QDateTime> &created,
                                                  const QString &folder, const QDateTime &now)
{
    if (!path || !created || !created->isValid()) return false;
    if (QDir::cleanPath(QFileInfo(*path).path()) != folder) return false;
    const double age = screenshotWatcherSeconds(*created, now);
    return age >= -futureSlackSeconds && age <= freshFileSeconds;
}

bool FeedbackScreenshotWatcher::ownerIsActive() const
{
    if (m_activityProbe) return m_activityProbe();
    if (ownerPID) return ActiveWindow::ownerPid() == qint64(*ownerPID);
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool FeedbackScreenshotWatcher::helperNow() const
{
    return m_helperProbe ? m_helperProbe() : helperIsRunning(screenshotWatcherProcs());
}

QStringList FeedbackScreenshotWatcher::watchedFolders() const
{
    return m_files ? m_files->directories() : QStringList();
}

void FeedbackScreenshotWatcher::start()
{
    if (m_started) return;
    m_started = true;
    if (ownerPID) {
        WindowHints::watchActiveWindow(this, [this] {
            if (m_activityProbe) {
                if (!ownerIsActive() && onOwnerResigned) onOwnerResigned();
                return;
            }
            // The front passes through no window at all while it moves between two of the owner's
            // windows: only another program's window in front (read once) sends the owner away.
            const std::optional<qint64> front = ActiveWindow::ownerPid();
            if (front && *front != qint64(*ownerPID) && onOwnerResigned) onOwnerResigned();
        });
    }
    m_helperPoll = new QTimer(this);
    m_helperPoll->setObjectName(QStringLiteral("toolPoll"));
    m_helperPoll->setInterval(helperPollMs);
    connect(m_helperPoll, &QTimer::timeout, this, [this] {
        const bool active = ownerIsActive();
        // In host mode the owner's coming to the front shows here, at the look after it.
        const bool cameToFront = ownerPID && active && !m_wasActive;
        if (ownerPID) m_wasActive = active;
        pollHelper(active, cameToFront);
    });
    if (ownerPID) {
        // Another program's front window is not followed here: its tools are looked at every second.
        m_wasActive = ownerIsActive();
        m_helperPoll->start();
    } else if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Only this program's coming to the front and leaving it can change what a tool's appearance
        // means, so the tools are looked at then, and every second while one runs: a tool that appeared
        // since the last look appeared while this program was as it was until the change. Coming to the
        // front, this program also sets aside the tools still running (see `ToolScan::look`).
        m_wasActive = ownerIsActive();
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            const bool active = state == Qt::ApplicationActive;
            if (active == m_wasActive) return;
            const bool before = std::exchange(m_wasActive, active);
            pollHelper(before, active);
        });
    }
    if (m_helperProbe)
        m_helperRunning = m_helperProbe();
    else
        pollHelper(ownerIsActive(), false);

    m_folder = screenshotFolder();
    // The files there now are known once the worker has listed them; one made meanwhile is new. File
    // times run behind the clock by up to the file system's granularity (2 s on FAT), so a file stamped
    // that close to the start counts as new too.
    const QString folder = m_folder;
    const QDateTime knownBefore = QDateTime::currentDateTimeUtc().addMSecs(-stampSlackMs);
    const std::shared_ptr<QSet<QString>> known = m_known;
    screenshotWatcherQueue().async([folder, knownBefore, known] {
        for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            if (file.lastModified().toUTC() < knownBefore) known->insert(file.absoluteFilePath());
    });
    m_batch = new QTimer(this);
    m_batch->setSingleShot(true);
    m_batch->setInterval(batchMs);
    connect(m_batch, &QTimer::timeout, this, &FeedbackScreenshotWatcher::takeBatch);
    m_files = new PathWatch(this);
    rearmFolders();
    connect(m_files, &PathWatch::directoryChanged, this, &FeedbackScreenshotWatcher::folderChanged);
}

void FeedbackScreenshotWatcher::rearmFolders()
{
    // The desktop makes its screenshot folder with the first screenshot, and a person may remove it and
    // make it again: while it is missing, the nearest folder above it that exists is watched too, and
    // its change moves the watch onto the folder as soon as it is there.
    m_folder = screenshotFolder();
    QStringList wanted;
    if (QFileInfo(m_folder).isDir()) wanted << m_folder;
    QString above = screenshotWatcherPreferred();
    while (!QFileInfo(above).isDir()) {
        const QString parent = QFileInfo(above).path();
        if (parent == above) break;
        above = parent;
    }
    if (QFileInfo(above).isDir() && !wanted.contains(above)) wanted << above;
    const QStringList watched = m_files->directories();
    for (const QString &path : watched)
        if (!wanted.contains(path)) m_files->removePath(path);
    for (const QString &path : wanted)
        if (!watched.contains(path)) m_files->addPath(path);
}

void FeedbackScreenshotWatcher::folderChanged()
{
    rearmFolders();
    if (!m_batch->isActive()) m_batch->start();
}

void FeedbackScreenshotWatcher::takeBatch()
{
    // The folder is listed, and each new file's type read, on the worker; the decision is made here.
    const QString folder = m_folder;
    const std::shared_ptr<QSet<QString>> known = m_known;
    const QPointer<FeedbackScreenshotWatcher> self(this);
    screenshotWatcherQueue().async([self, folder, known] {
        static const QMimeDatabase types;
        QList<Candidate> candidates;
        for (const QFileInfo &file :
             QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed)) {
            if (known->contains(file.absoluteFilePath())) continue;
            known->insert(file.absoluteFilePath());
            // Tools that write a hidden file first rename it when done; only the finished name counts.
            if (file.fileName().startsWith(QLatin1Char('.'))) continue;
            const QMimeType type = types.mimeTypeForFile(file);
            QStringList tree = type.allAncestors();
            tree.prepend(type.name());
            if (!isStillCapture(tree)) continue;
            const QDateTime born = file.birthTime();
            candidates.append({file.absoluteFilePath(), born.isValid() ? born : file.lastModified()});
        }
        if (candidates.isEmpty()) return;
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, candidates] {
                    if (self) self->judge(candidates);
                },
                Qt::QueuedConnection);
    });
}

void FeedbackScreenshotWatcher::judge(const QList<Candidate> &candidates)
{
    if (!capturedWhileActive()) return;
    const QString screenshots = screenshotFolder();
    for (const Candidate &candidate : candidates) {
        if (isFreshScreenshot(candidate.path, candidate.created, screenshots, Clock::now())) {
            fire(QStringLiteral("file"));
            return;
        }
    }
}

void FeedbackScreenshotWatcher::pollHelper(bool activeSinceLastLook, bool settle)
{
    if (m_helperProbe) {
        helperMaybeChanged();
        return;
    }
    // The process list is read on the worker; a look still running there is not doubled, but one
    // asked for meanwhile follows it. It settles the tools when the last change asked for brought the
    // program to the front: one that took the front from it since is not set aside.
    if (m_helperScanRunning) {
        m_lookAgain =
            LookAgain{(m_lookAgain && m_lookAgain->activeSinceLastLook) || activeSinceLastLook, settle};
        return;
    }
    m_helperScanRunning = true;
    const QPointer<FeedbackScreenshotWatcher> self(this);
    screenshotWatcherQueue().async([self, scan = m_toolScan, procs = screenshotWatcherProcs(),
                                    activeSinceLastLook, settle] {
        const bool running = scan->look(procs, true, settle);
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, running, activeSinceLastLook] {
                    if (!self) return;
                    self->m_helperScanRunning = false;
                    self->helperChanged(running, activeSinceLastLook);
                    if (const std::optional<LookAgain> again = std::exchange(self->m_lookAgain, std::nullopt))
                        self->pollHelper(again->activeSinceLastLook, again->settle);
                },
                Qt::QueuedConnection);
    });
}

void FeedbackScreenshotWatcher::helperMaybeChanged()
{
    helperChanged(helperNow(), ownerIsActive());
}

void FeedbackScreenshotWatcher::helperChanged(bool running, bool activeAtAppearance)
{
    if (running != m_helperRunning) {
        m_helperRunning = running;
        if (!running)
            m_helperGoneAt = Clock::now();
        else
            m_activeWhenHelperAppeared = activeAtAppearance;
    }
    // Without an owner the tools are looked at every second only while one runs.
    if (ownerPID || !m_helperPoll || m_helperProbe) return;
    if (m_helperRunning && !m_helperPoll->isActive())
        m_helperPoll->start();
    else if (!m_helperRunning)
        m_helperPoll->stop();
}

bool FeedbackScreenshotWatcher::capturedWhileActive() const
{
    const bool settled =
        !m_helperGoneAt || screenshotWatcherSeconds(*m_helperGoneAt, Clock::now()) >= helperGraceSeconds;
    if (!m_helperRunning && settled) return ownerIsActive();
    return m_activeWhenHelperAppeared;
}

void FeedbackScreenshotWatcher::fire(const QString &source)
{
    const QDateTime now = Clock::now();
    if (m_lastFired && screenshotWatcherSeconds(*m_lastFired, now) <= fireSpacingSeconds) return;
    m_lastFired = now;
    const auto paused = Feedback::configuration().screenshotOffersPaused;
    if (paused) {
        if (const std::optional<QString> reason = paused()) {
            Feedback::log(QStringLiteral("screenshot detected (") + source +
                          QStringLiteral("), offer paused: ") + *reason);
            return;
        }
    }
    Feedback::log(QStringLiteral("screenshot detected (") + source + QLatin1Char(')'));
    if (onScreenshot) onScreenshot();
}

} // namespace tessel
