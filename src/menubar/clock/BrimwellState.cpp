#include "menubar/clock/BrimwellState.h"

#include "menubar/clock/BrimwellDefaults.h"
#include "menubar/clock/BrimwellWatch.h"
#include "menubar/clock/ClockHandoff.h"
#include "platform/PathWatch.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"

#include <QFileInfo>
#include <QPointer>

namespace tessel::menubar {

namespace {
// How long the quit waits for a question to the session bus that runs.
constexpr std::chrono::milliseconds brimwellQuitWait{2000};
} // namespace

BrimwellState &BrimwellState::shared()
{
    static BrimwellState *state = new BrimwellState;
    return *state;
}

// The queue is kept for the process with the state itself: a bus that never answers holds up this
// queue alone. Qt's bus connections end with the application object, so the queue stops as it goes,
// waiting a short while for a question on its way.
BrimwellState::BrimwellState()
    : m_queue(new SerialQueue(QStringLiteral("tessel.clock.handoff"))), m_files(new PathWatch(this))
{
    m_queue->stopWithTheApplication(brimwellQuitWait, QStringLiteral("Brimwell's answer on the session bus"));
    connect(m_files, &PathWatch::directoryChanged, this, [this] { refresh(false); });
    connect(m_files, &PathWatch::fileChanged, this, [this] { refresh(false); });
    watchDefaults();
    refresh(false);
}

void BrimwellState::refresh(bool announce)
{
    ++m_pending;
    QPointer<BrimwellState> self(this);
    m_queue->async([self, announce] {
        const bool installed = ClockHandoff::brimwellInstalled();
        const bool shows = installed && ClockHandoff::brimwellShowsClock();
        QMetaObject::invokeMethod(
            self.data(),
            [self, installed, shows, announce] {
                if (self) self->take(installed, shows, announce);
            },
            Qt::QueuedConnection);
    });
}

void BrimwellState::take(bool installed, bool showsClock, bool announce)
{
    --m_pending;
    m_owed = m_owed || announce || installed != m_installed || showsClock != m_showsClock;
    m_installed = installed;
    m_showsClock = showsClock;
    // The folder may have come or gone, or the configuration folder moved (a test's home).
    watchDefaults();
    watchBrimwell();
    // A burst of news (Brimwell starting writes its folder too) is told once, with the last answer.
    if (m_pending > 0 || !m_owed) return;
    m_owed = false;
    emit updated();
}

void BrimwellState::watchBrimwell()
{
    // The worker's first question connected the session bus, or found it absent or deaf: from here on
    // the main thread reaches it without waiting. Brimwell may have started before the watch began, so
    // it is asked once more.
    if (m_watching) return;
    m_watching = true;
    connect(&BrimwellWatch::shared(), &BrimwellWatch::brimwellChanged, this, [this] { refresh(true); });
    refresh(false);
}

void BrimwellState::watchDefaults()
{
    // The file for writes in place; its folder, or the configuration folder it would be made in, for a
    // file that comes, goes or is replaced by a rename (which ends a watch on the file itself).
    const QString file = BrimwellDefaults::filePath();
    const QString folder = QFileInfo(file).absolutePath();
    QStringList wanted{QFileInfo::exists(folder) ? folder : Paths::configHome()};
    if (QFileInfo::exists(file)) wanted.append(file);
    const QStringList watched = m_files->directories() + m_files->files();
    if (watched == wanted) return;
    if (!watched.isEmpty()) m_files->removePaths(watched);
    m_files->addPaths(wanted);
}

} // namespace tessel::menubar
