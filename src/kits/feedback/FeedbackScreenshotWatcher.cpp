#include "kits/feedback/FeedbackScreenshotWatcher.h"

#include "kits/feedback/Feedback.h"
#include "platform/ActiveWindow.h"
#include "platform/Clock.h"
#include "platform/WindowHints.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTimer>

namespace tessel {

namespace {
QString &screenshotWatcherFolderOverride()
{
    static QString folder;
    return folder;
}

double screenshotWatcherSeconds(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}
} // namespace

FeedbackScreenshotWatcher::FeedbackScreenshotWatcher(QObject *parent) : QObject(parent) {}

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

bool FeedbackScreenshotWatcher::helperIsRunning(const QString &procRoot)
{
    const QDir proc(procRoot);
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number) continue;
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly)) continue;
        if (isScreenshotTool(QString::fromUtf8(comm.read(64)))) return true;
    }
    return false;
}

QString FeedbackScreenshotWatcher::screenshotFolder()
{
    QString folder = screenshotWatcherFolderOverride();
    if (folder.isEmpty()) {
        QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (pictures.isEmpty()) pictures = QDir::homePath() + QStringLiteral("/Pictures");
        const QString screenshots = pictures + QStringLiteral("/Screenshots");
        folder = QFileInfo(screenshots).isDir() ? screenshots : pictures;
    }
    if (folder == QStringLiteral("~") || folder.startsWith(QStringLiteral("~/")))
        folder = QDir::homePath() + folder.mid(1);
    return QDir::cleanPath(folder);
}

void FeedbackScreenshotWatcher::setScreenshotFolder(const QString &path)
{
    screenshotWatcherFolderOverride() = path;
}

bool FeedbackScreenshotWatcher::isStillCapture(const std::optional<QStringList> &types)
{
    if (!types) return true;
    for (const QString &type : *types)
        if (type.startsWith(QStringLiteral("video/"))) return false;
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
    return m_helperProbe ? m_helperProbe() : helperIsRunning();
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
    m_helperRunning = helperNow();
    m_helperPoll = new QTimer(this);
    m_helperPoll->setInterval(helperPollMs);
    connect(m_helperPoll, &QTimer::timeout, this, &FeedbackScreenshotWatcher::helperMaybeChanged);
    m_helperPoll->start();

    m_folder = screenshotFolder();
    const QDir folder(m_folder);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        m_known.insert(name);
    m_batch = new QTimer(this);
    m_batch->setSingleShot(true);
    m_batch->setInterval(batchMs);
    connect(m_batch, &QTimer::timeout, this, &FeedbackScreenshotWatcher::takeBatch);
    m_files = new QFileSystemWatcher(this);
    if (folder.exists()) m_files->addPath(m_folder);
    connect(m_files, &QFileSystemWatcher::directoryChanged, this, &FeedbackScreenshotWatcher::folderChanged);
}

void FeedbackScreenshotWatcher::folderChanged()
{
    if (!m_batch->isActive()) m_batch->start();
}

void FeedbackScreenshotWatcher::takeBatch()
{
    static const QMimeDatabase types;
    QList<Candidate> candidates;
    const QDir folder(m_folder);
    for (const QFileInfo &file :
         folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed)) {
        if (m_known.contains(file.fileName())) continue;
        m_known.insert(file.fileName());
        // Tools that write a hidden file first rename it when done; only the finished name counts.
        if (file.fileName().startsWith(QLatin1Char('.'))) continue;
        const QMimeType type = types.mimeTypeForFile(file);
        QStringList tree = type.allAncestors();
        tree.prepend(type.name());
        if (!isStillCapture(tree)) continue;
        const QDateTime born = file.birthTime();
        candidates.append({file.absoluteFilePath(), born.isValid() ? born : file.lastModified()});
    }
    if (candidates.isEmpty() || !capturedWhileActive()) return;
    const QString screenshots = screenshotFolder();
    for (const Candidate &candidate : candidates) {
        if (isFreshScreenshot(candidate.path, candidate.created, screenshots, Clock::now())) {
            fire(QStringLiteral("file"));
            return;
        }
    }
}

void FeedbackScreenshotWatcher::helperMaybeChanged()
{
    const bool running = helperNow();
    if (running == m_helperRunning) return;
    m_helperRunning = running;
    if (!running)
        m_helperGoneAt = Clock::now();
    else
        m_activeWhenHelperAppeared = ownerIsActive();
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
