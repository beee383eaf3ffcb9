#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace tessel {

class FeedbackScreenshotWatcher;

// The small state machine behind the floating feedback banner. When the screenshot watcher reports a
// fresh screenshot of the program (or a surface reports a shake), it decides whether to offer feedback,
// pictures the window the person was looking at, shows the banner for 8 s and, on "Tell us", opens the
// composer window with that picture (or hands off to a surface's own reporting sheet). A mute switch and
// a switch that forces an offer 2 s after activation serve test runs. One process-wide instance with
// its watcher; main thread. Its log lines go through the hub's log handler (dropped without one).
class FeedbackReporter : public QObject
{
    Q_OBJECT
public:
    enum class Trigger { screenshot, shake };
    [[nodiscard]] static QString rawValue(Trigger trigger);
    // The banner's title and symbol for the trigger.
    [[nodiscard]] static QString title(Trigger trigger);
    [[nodiscard]] static QString symbol(Trigger trigger);

    static constexpr int dismissAfterMs = 8000;
    static constexpr int qaOfferDelayMs = 2000;
    static constexpr double offerSpacingSeconds = 2;

    static FeedbackReporter &shared();

    // Starts the watcher (once), refreshes the rewards copy and, under "-FeedbackQAOffer" or
    // FEEDBACK_QA_OFFER=1, offers the banner 2 s later. Every call refreshes and, under the switch,
    // schedules another offer.
    static void activate();

    void offer(Trigger trigger);
    // The banner's "Tell us".
    void act();
    // Takes the banner down; the reason only goes into the log.
    void dismiss(const QString &reason);
    // With a handler, registers (replacing any pair); without, clears only when `key` is the registered one.
    void setHandler(const QString &key, std::function<void()> handler);
    void resetForTesting();

    // None while idle; the trigger being offered otherwise.
    [[nodiscard]] std::optional<Trigger> phase() const { return m_phase; }
    [[nodiscard]] bool offering() const { return m_phase.has_value(); }
    [[nodiscard]] std::optional<QByteArray> snapshot() const { return m_snapshot; }
    [[nodiscard]] std::optional<QDateTime> lastOfferedAt() const { return m_lastOfferedAt; }
    [[nodiscard]] std::optional<QString> handlerKey() const { return m_handlerKey; }
    [[nodiscard]] FeedbackScreenshotWatcher &watcher() const { return *m_watcher; }

    // The host's `suppressPrompts` when set, else the switches.
    [[nodiscard]] bool muted() const;
    [[nodiscard]] static bool mutedBy(std::optional<bool> suppressPrompts, bool envMuted);
    // FEEDBACK_QA_MUTE=1, else "-FeedbackQAMute" among the arguments.
    [[nodiscard]] static bool envMutedBy(const QByteArray &environment, const QStringList &arguments);
    // `envMutedBy` of this process, worked out once.
    [[nodiscard]] static bool envMuted();

    // Tests: every wait (the banner's 8 s, the forced offer's 2 s) multiplied by `scale`.
    static void setWaitScaleForTests(double scale);
    [[nodiscard]] static int scaledWait(int milliseconds);

signals:
    void phaseChanged();

private:
    FeedbackReporter();
    void setPhase(std::optional<Trigger> phase);
    void armDismiss(int milliseconds);

    std::optional<Trigger> m_phase;
    std::optional<QByteArray> m_snapshot;
    std::optional<QDateTime> m_lastOfferedAt;
    QTimer *m_dismissTimer = nullptr;
    std::optional<QString> m_handlerKey;
    std::function<void()> m_handler;
    FeedbackScreenshotWatcher *m_watcher = nullptr;
    // Counts offers, so a provider's late picture knows whether its offer is still the one up.
    quint64 m_offerGeneration = 0;
};

} // namespace tessel
