#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tessel {

class PathWatch;

// Notices that the person just took a screenshot of the watched program and tells its owner, the
// feedback reporter. It never reads a picture: it watches the screenshot folder, and after a 0.3 s
// batch takes the files that appeared there since `start()` and were made within the last 15 s; a
// screenshot folder that does not exist yet, or is removed and made again, is watched from when it
// appears. A capture counts only when the watched program was in front: while a screenshot tool started
// since launch runs (and for 3 s after it quits) as it was when the tool appeared, otherwise as it is
// now. A tool already running at launch (a tray tool that runs all session) is not such a tool, nor is
// one still running when the watched program comes to the front: whatever screenshot brought it is
// over, and a tray tool started after launch does not stand for a screenshot for the rest of the
// session. The watched program is this one, or in host mode the owner process, whose going to the
// background is also reported. At most one screenshot counts per batch and per 4 s. Linux marks no file
// as a screen capture, so any new file in the folder counts unless it is a recording (a video or a
// sound). The processes are looked at when this program comes to the front or leaves it and every second
// while a tool runs (in host mode every second). The folder's listings and the looks at the processes run
// on a worker thread. Owned by the reporter for the life of the process; main thread.
class FeedbackScreenshotWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int freshFileSeconds = 15;
    static constexpr double futureSlackSeconds = 2;
    static constexpr int batchMs = 300;
    static constexpr int helperPollMs = 1000;
    static constexpr double helperGraceSeconds = 3;
    static constexpr double fireSpacingSeconds = 4;
    static constexpr int stampSlackMs = 2000;

    explicit FeedbackScreenshotWatcher(QObject *parent = nullptr);
    ~FeedbackScreenshotWatcher() override;

    // Set before `start()`: the owner watch is installed only when `ownerPID` is there at that moment.
    std::function<void()> onScreenshot;
    std::optional<qint32> ownerPID;
    std::function<void()> onOwnerResigned;

    // Begins watching; a second call does nothing.
    void start();
    [[nodiscard]] bool started() const { return m_started; }
    // Without an owner: whether this program is the active one; with one: whether the active window
    // belongs to it.
    [[nodiscard]] bool ownerIsActive() const;

    // The screenshot tools looked for, by process name as `/proc/<pid>/comm` gives it (cut to 15 bytes).
    [[nodiscard]] static QStringList screenshotTools();
    [[nodiscard]] static bool isScreenshotTool(const QString &comm);
    // Whether any process under `procRoot` runs a screenshot tool (those there at launch included).
    [[nodiscard]] static bool helperIsRunning(const QString &procRoot = QStringLiteral("/proc"));
    // Replaces "/proc" where the poll looks (tests); empty brings it back.
    static void setProcRoot(const QString &path);
    // The pictures folder's "Screenshots" when it exists, else the pictures folder; cleaned.
    [[nodiscard]] static QString screenshotFolder();
    // Replaces the folder (tests); empty brings back the default.
    static void setScreenshotFolder(const QString &path);
    // False only when a type of the file's type tree is a video or a sound ("video/...", "audio/...");
    // true without a tree.
    [[nodiscard]] static bool isStillCapture(const std::optional<QStringList> &types);
    // The file sits directly in `folder` and was made between 2 s ahead of `now` and 15 s before it.
    [[nodiscard]] static bool isFreshScreenshot(const std::optional<QString> &path,
                                                const std::optional<QDateTime> &created,
                                                const QString &folder, const QDateTime &now);

    // Tests: replace how the program's own activity and the tools are read.
    void setActivityProbe(std::function<bool()> probe) { m_activityProbe = std::move(probe); }
    void setHelperProbe(std::function<bool()> probe) { m_helperProbe = std::move(probe); }
    // Looks at the screenshot tools now through the probe, or the process list when there is none.
    void helperMaybeChanged();
    [[nodiscard]] QStringList watchedFolders() const;
    // Whether a look at the process list is under way on the worker (the first starts with `start()`).
    [[nodiscard]] bool lookingAtTools() const { return m_helperScanRunning; }

private:
    struct Candidate
    {
        std::optional<QString> path;
        std::optional<QDateTime> created;
    };
    void folderChanged();
    // Watches the screenshot folder as it now is, and while the preferred one is missing, the nearest
    // existing folder above it.
    void rearmFolders();
    void takeBatch();
    void judge(const QList<Candidate> &candidates);
    // Looks at the processes on the worker; a tool found that was not running at the last look
    // appeared while this program was in front when `activeSinceLastLook`. With `settle` (the program
    // came to the front) the tools running now count as running since before the start.
    void pollHelper(bool activeSinceLastLook, bool settle);
    void helperChanged(bool running, bool activeAtAppearance);
    [[nodiscard]] bool capturedWhileActive() const;
    [[nodiscard]] bool helperNow() const;
    void fire(const QString &source);

    bool m_started = false;
    PathWatch *m_files = nullptr;
    QTimer *m_batch = nullptr;
    QTimer *m_helperPoll = nullptr;
    QString m_folder;
    // The folder's names seen so far: touched only on the worker.
    std::shared_ptr<QSet<QString>> m_known = std::make_shared<QSet<QString>>();
    bool m_helperRunning = false;
    bool m_helperScanRunning = false;
    struct LookAgain
    {
        bool activeSinceLastLook = false;
        bool settle = false;
    };
    std::optional<LookAgain> m_lookAgain;
    bool m_wasActive = false;
    struct ToolScan;
    // The poll's memory of the processes: touched only on the worker.
    std::shared_ptr<ToolScan> m_toolScan;
    std::optional<QDateTime> m_helperGoneAt;
    bool m_activeWhenHelperAppeared = false;
    std::optional<QDateTime> m_lastFired;
    std::function<bool()> m_activityProbe;
    std::function<bool()> m_helperProbe;
};

} // namespace tessel
