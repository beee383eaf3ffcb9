/*
 * Drives the banner from offer to outcome. `offer` filters triggers, takes a picture, sets the
 * phase and shows the banner with a running timer; `act` or `dismiss` then ends the phase, and
 * both do nothing when no offer is up. `m_phase` is the one sign of a live offer, while
 * `m_offerGeneration` ties a provider's late picture to the offer that asked for it. Answers from
 * host callbacks are queued back to the reporter's thread before they touch any state.
 */
#include "kits/feedback/FeedbackReporter.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackBannerPanel.h"
#include "kits/feedback/FeedbackComposerWindow.h"
#include "kits/feedback/FeedbackScreenshotWatcher.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace tessel {

namespace {
double &feedbackReporterWaitScale()
{
    static double scale = 1;
    return scale;
}
} // namespace

QString FeedbackReporter::rawValue(Trigger trigger)
{
    return trigger == Trigger::screenshot ? QStringLiteral("screenshot") : QStringLiteral("shake");
}

QString FeedbackReporter::title(Trigger trigger)
{
    return trigger == Trigger::screenshot ? QStringLiteral("Screenshot taken")
                                          : QStringLiteral("Shake detected");
}

QString FeedbackReporter::symbol(Trigger trigger)
{
    return trigger == Trigger::screenshot ? QStringLiteral("camera.viewfinder")
                                          : QStringLiteral("iphone.gen3.radiowaves.left.and.right");
}

FeedbackReporter &FeedbackReporter::shared()
{
    // Never deleted, so its timer and watcher are not torn down during static destruction, after
    // the application object is gone.
    static FeedbackReporter *reporter = new FeedbackReporter;
    return *reporter;
}

FeedbackReporter::FeedbackReporter()
{
    m_dismissTimer = new QTimer(this);
    m_dismissTimer->setSingleShot(true);
    connect(m_dismissTimer, &QTimer::timeout, this, [this] { dismiss(QStringLiteral("timed out")); });
    m_watcher = new FeedbackScreenshotWatcher(this);
    const QPointer<FeedbackReporter> weak(this);
    m_watcher->onScreenshot = [weak] {
        if (weak) weak->offer(Trigger::screenshot);
    };
}

void FeedbackReporter::setWaitScaleForTests(double scale)
{
    feedbackReporterWaitScale() = scale;
}

int FeedbackReporter::scaledWait(int milliseconds)
{
    // Rounded to the nearest millisecond: at a scale of 0.01 the banner's 8000 ms become 80.
    return int(std::lround(milliseconds * feedbackReporterWaitScale()));
}

void FeedbackReporter::activate()
{
    FeedbackBannerPanel::trackActivations();
    shared().m_watcher->start();
    Feedback::refreshRewards();
    const bool forced = QCoreApplication::arguments().contains(QStringLiteral("-FeedbackQAOffer")) ||
                        qgetenv("FEEDBACK_QA_OFFER") == "1";
    // The forced offer goes through `offer`, so muting, an open composer and the spacing rule can
    // still stop it.
    if (forced)
        QTimer::singleShot(scaledWait(qaOfferDelayMs), &shared(),
                           [] { shared().offer(Trigger::screenshot); });
}

bool FeedbackReporter::mutedBy(std::optional<bool> suppressPrompts, bool envMuted)
{
    // A value set by the host wins in both directions: an explicit false shows prompts even when
    // the switches ask for muting.
    return suppressPrompts.value_or(envMuted);
}

bool FeedbackReporter::envMutedBy(const QByteArray &environment, const QStringList &arguments)
{
    return environment == "1" || arguments.contains(QStringLiteral("-FeedbackQAMute"));
}

bool FeedbackReporter::envMuted()
{
    static const bool muted = envMutedBy(qgetenv("FEEDBACK_QA_MUTE"), QCoreApplication::arguments());
    return muted;
}

bool FeedbackReporter::muted() const
{
    return mutedBy(Feedback::configuration().suppressPrompts, envMuted());
}

void FeedbackReporter::setPhase(std::optional<Trigger> phase)
{
    // A second offer with the same trigger while the banner is up emits nothing; a change from
    // screenshot to shake does.
    if (m_phase == phase) return;
    m_phase = phase;
    emit phaseChanged();
}

void FeedbackReporter::offer(Trigger trigger)
{
    const QString raw = rawValue(trigger);
    if (muted()) {
        Feedback::log(raw + QStringLiteral(": feedback banner MUTED"));
        return;
    }
    if (FeedbackComposerWindow::isOpen()) {
        Feedback::log(raw + QStringLiteral(": composer already open, no banner"));
        return;
    }
    const QDateTime now = Clock::now();
    // A gap of exactly 2000 ms is still too short, 2001 ms is enough. Only accepted offers move
    // the mark, since the muted and composer-open cases return before it is set.
    if (m_lastOfferedAt && double(m_lastOfferedAt->msecsTo(now)) / 1000.0 <= offerSpacingSeconds) return;
    m_lastOfferedAt = now;
    Feedback::log(raw + QStringLiteral(": taken, feedback offered"));
    // Taken before the banner goes up, so `act` can use this picture even when a provider answers
    // late or not at all.
    m_snapshot = Feedback::captureWindowSnapshot(FeedbackBannerPanel::anchorWindow());
    const quint64 generation = ++m_offerGeneration;
    if (const auto provider = Feedback::configuration().snapshotProvider) {
        const QPointer<FeedbackReporter> weak(this);
        provider([weak, generation](std::optional<QByteArray> picture) {
            if (!weak) return;
            // The provider may answer on any thread; the picture is taken in on the main thread.
            QMetaObject::invokeMethod(
                weak.data(),
                [weak, generation, picture] {
                    // A late picture counts only while its own offer is up. If offer 1's provider
                    // answers after offer 2 has begun, 1 differs from 2 and the picture is
                    // dropped; after `act` or `dismiss` there is no phase, so it is dropped as
                    // well. An answer of none leaves the first picture in place.
                    if (!weak || !picture || !weak->m_phase || weak->m_offerGeneration != generation) return;
                    weak->m_snapshot = picture;
                },
                Qt::QueuedConnection);
        });
    }
    // The snapshot is in place before `phaseChanged` goes out, so a listener can already read it.
    setPhase(trigger);
    FeedbackBannerPanel::shared().show();
    armDismiss(dismissAfterMs);
}

// Starts the wait afresh, so a new offer over a visible banner gets its full time.
void FeedbackReporter::armDismiss(int milliseconds)
{
    m_dismissTimer->stop();
    m_dismissTimer->start(scaledWait(milliseconds));
}

void FeedbackReporter::act()
{
    // Covers a click that arrives after the banner has timed out, or a second click.
    if (!m_phase) return;
    m_dismissTimer->stop();
    setPhase(std::nullopt);
    FeedbackBannerPanel::shared().hide();
    if (m_handler) {
        Feedback::log(QStringLiteral("feedback: handing off to the surface's own reporting sheet"));
        m_handler();
        return;
    }
    Feedback::log(QStringLiteral("feedback: opening the sheet (comment + optional diagnostics)"));
    // Clears the code of an earlier report before the composer opens, as `FeedbackReports::bundle`
    // would otherwise attach it to this one.
    Feedback::configure([](FeedbackConfiguration &configuration) { configuration.composerDiagCode.reset(); });
    const std::optional<QByteArray> picture = m_snapshot;
    m_snapshot.reset();
    FeedbackComposerWindow::present(FeedbackIntent::idea, picture);
    const auto uploader = Feedback::configuration().diagnosticsUploader;
    if (!uploader) return;
    const QPointer<FeedbackReporter> weak(this);
    // Runs after the composer is presented, so the person never waits for the upload. A report
    // sent before the code arrives goes out without it.
    uploader(QStringLiteral("user-report"), [weak](std::optional<QString> code) {
        if (!weak) return;
        QMetaObject::invokeMethod(
            weak.data(),
            [code] {
                if (code) {
                    Feedback::configure([code](FeedbackConfiguration &configuration) {
                        configuration.composerDiagCode = code;
                    });
                    Feedback::log(QStringLiteral("feedback: diagnostics bundle uploaded, code=") + *code);
                } else {
                    Feedback::log(
                        QStringLiteral("feedback: diagnostics bundle upload FAILED (sheet unaffected)"));
                }
            },
            Qt::QueuedConnection);
    });
}

void FeedbackReporter::dismiss(const QString &reason)
{
    if (!m_phase) return;
    m_dismissTimer->stop();
    Feedback::log(QStringLiteral("feedback: banner dismissed (") + reason + QLatin1Char(')'));
    setPhase(std::nullopt);
    // The picture goes with its offer; nothing of the window is held once the banner is turned
    // down.
    m_snapshot.reset();
    FeedbackBannerPanel::shared().hide();
}

void FeedbackReporter::setHandler(const QString &key, std::function<void()> handler)
{
    if (handler) {
        m_handlerKey = key;
        m_handler = std::move(handler);
        return;
    }
    // A surface that leaves late cannot clear its successor's handler: if "a" registers and "b"
    // replaces it, clearing "a" changes nothing.
    if (m_handlerKey == key) {
        m_handlerKey.reset();
        m_handler = nullptr;
    }
}

void FeedbackReporter::resetForTesting()
{
    m_dismissTimer->stop();
    setPhase(std::nullopt);
    m_snapshot.reset();
    m_lastOfferedAt.reset();
    // Makes pictures still on their way from an earlier provider call stale. The registered
    // handler and the wait scale are left as they are.
    ++m_offerGeneration;
    FeedbackBannerPanel::shared().hide();
}

} // namespace tessel
