/*
 * Records what an update check tells its host, so that a test can compare plain lists of text.
 * Building a probe puts its callbacks into RKUpdate; useFakeInstallSide() then replaces the
 * installing steps with ones that note each call. A test sets the public fields, runs check() and
 * reads the lists. The callbacks hold a pointer to the probe, so it must live for as long as a
 * check can still report.
 */
#pragma once

#include "kits/update/RKUpdate.h"
#include "kits/update/RKUpdateError.h"
#include "kits/update/RKUpdateInstallSide.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTest>

namespace tessel::test {

// What one check told its host: statuses, notices, announced versions and builds found on disk, and
// the calls it made into a fake install side that answers as the test says.
class CheckProbe
{
public:
    // With never, the question is left open: the callback that takes the answer is not called at
    // all.
    enum class Answer { never, yes, no };

    // These fields are read when the fake is called, not when it is installed, so a test may
    // change them between checks.
    bool courtesy = false;
    Answer answer = Answer::never;
    std::optional<QString> downloadFails; // the error's description

    CheckProbe()
    {
        RKUpdate::setOnStatus([this](const QString &text) { m_statuses.append(text); });
        RKUpdate::setPresentNotice([this](const QString &title, const QString &message) {
            m_notices.append(title + QStringLiteral(" | ") + message);
        });
        RKUpdate::setOnPendingUpdate([this](const QString &version) { m_pending.append(version); });
        RKUpdate::setOnNewerBuildInstalled([this](const QString &text) { m_newer.append(text); });
    }

    void useFakeInstallSide()
    {
        RKUpdateInstallSide side;
        side.downloadAndVerify = [this](const RKUpdate::Appcast &entry) {
            // Noted before the throw, so a failed download still appears in calls().
            call(QStringLiteral("download ") + entry.version);
            if (downloadFails) throw RKUpdateError(*downloadFails);
            return QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-tessel-calendar-") + entry.version);
        };
        side.hold = [this](const QUrl &staged, const RKUpdate::Appcast &entry) {
            call(QStringLiteral("hold"));
            // Goes through the real bookkeeping of RKUpdate, so a held update is recorded as
            // pending although nothing was downloaded.
            RKUpdate::recordPending(staged, entry.version, entry.build, entry.notes, entry.notesURL,
                                    entry.critical);
        };
        side.courtesyHolds = [this] { return courtesy; };
        side.armLiveWorkRetry = [this] { call(QStringLiteral("retry")); };
        side.confirm = [this](const RKUpdate::Appcast &, std::function<void(bool)> give) {
            call(QStringLiteral("confirm"));
            if (answer != Answer::never) give(answer == Answer::yes);
        };
        side.plainFailure = [](const RKUpdateError &error) {
            return QStringLiteral("the download could not be checked (") + error.description() +
                   QLatin1Char(')');
        };
        side.swapAndRelaunch = [this](const QUrl &, bool relaunch, bool foreground, const QString &mark) {
            call(QStringLiteral("swap relaunch=%1 front=%2 mark=%3")
                     .arg(int(relaunch))
                     .arg(int(foreground))
                     .arg(mark));
        };
        side.writeRelaunchRecord = [this](qint64) { call(QStringLiteral("relaunch record")); };
        RKUpdateInstallSide::use(side);
    }

    // Runs one check and waits for it and for everything it posted to the main thread.
    bool check(bool interactive)
    {
        RKUpdate::checkNow(interactive);
        return settle();
    }
    // Returns false if the check is still running after 30 seconds.
    bool settle()
    {
        const bool ended = QTest::qWaitFor([] { return !RKUpdate::isChecking(); }, 30000);
        // Callbacks may still be queued for this thread when isChecking() turns false. Handling
        // them here fills the lists before the test reads them.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return ended;
    }

    [[nodiscard]] QStringList statuses() const { return m_statuses; }
    [[nodiscard]] QStringList notices() const { return m_notices; }
    [[nodiscard]] QStringList pending() const { return m_pending; }
    [[nodiscard]] QStringList newer() const { return m_newer; }
    [[nodiscard]] QStringList calls() const
    {
        QMutexLocker lock(&m_lock);
        return m_calls;
    }

private:
    // Takes the lock because the install side may be called from a thread other than the test's.
    // The lock covers m_calls alone.
    void call(const QString &what)
    {
        QMutexLocker lock(&m_lock);
        m_calls.append(what);
    }

    QStringList m_statuses;
    QStringList m_notices;
    QStringList m_pending;
    QStringList m_newer;
    mutable QMutex m_lock;
    QStringList m_calls;
};

} // namespace tessel::test
