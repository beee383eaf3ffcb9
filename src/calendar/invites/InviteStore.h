#pragma once

#include "calendar/invites/Invite.h"
#include "calendar/invites/RSVP.h"
#include "calendar/invites/SyncProblem.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;

namespace tessel::calendar {

// The calendar window's one model of invitations: the open invitations and the accounts that need a
// reconnect, loaded from the product's web service with the window's web session (a refused session
// is renewed once), and the answers given here. An answer is held for the undo window (5 s), then
// sent; confirmed answers are remembered for 14 days, logged and counted. In fixture mode
// ("-fixtureInvites") it serves fixed test invitations and in dry-run mode ("-rsvpDryRun") it holds
// answers without sending; both remember under "rsvp.answered.qa" and never touch the network.
//
// The program's one store is `shared()`, made on first use and kept for the process; tests make their
// own. Main thread: loads and sends are continuations of the window's network replies. Loads are
// numbered and only the most recently started one applies its results.
class InviteStore : public QObject
{
    Q_OBJECT
public:
    struct Status
    {
        enum Kind { idle, loading, ready, signedOut, failed };
        Kind kind = idle;
        QString message; // for `failed`
        [[nodiscard]] static Status failedWith(const QString &message) { return {failed, message}; }
        bool operator==(const Status &) const = default;
    };
    struct Held
    {
        RSVP answer = RSVP::accepted;
        quint64 generation = 0;
    };

    static constexpr const char *fixturesSwitch = "-fixtureInvites";
    static constexpr const char *dryRunSwitch = "-rsvpDryRun";
    static constexpr const char *resetSwitch = "-resetQA";
    static constexpr const char *fixtureAccount = "test@example.com";
    static constexpr const char *fixtureLink = "https://outlook.live.com/calendar/0/view/month";
    static constexpr const char *failedLoadSentence = "Check your connection, then pull down to try again.";
    static constexpr const char *signInSentence = "Sign in to answer invitations here.";
    static constexpr double defaultUndoSeconds = 5.0;

    // The program's store, made from the process's launch arguments.
    static InviteStore &shared();
    // A store of its own whose modes come from `arguments`; "-resetQA" there resets the test keys.
    explicit InviteStore(const QStringList &arguments, QObject *parent = nullptr);
    ~InviteStore() override;

    // "Your reply to <title> is not confirmed yet. Check the invitation before answering again."
    [[nodiscard]] static QString notConfirmed(const QString &title);
    // The service's date texts (also read by typed entry): see `InviteWire::parseDate`.
    [[nodiscard]] static std::optional<QDateTime> parse(const QString &text, bool allDay);
    // The five test invitations of fixture mode, built from the day of `now`.
    [[nodiscard]] static QList<Invite> fixtureInvites(const QDateTime &now);
    // The counters "rsvp.sent" and "rsvp.held", and the answer log.
    [[nodiscard]] static qint64 sent();
    [[nodiscard]] static qint64 held();
    [[nodiscard]] static QStringList log();

    [[nodiscard]] const QList<Invite> &invites() const { return m_invites; }
    [[nodiscard]] const QList<SyncProblem> &problems() const { return m_problems; }
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] const QHash<QString, Held> &holding() const { return m_holding; }
    [[nodiscard]] const QSet<QString> &sending() const { return m_sending; }
    [[nodiscard]] std::optional<QString> note() const { return m_note; }
    [[nodiscard]] std::optional<QString> failure() const { return m_failure; }
    [[nodiscard]] bool fixtures() const { return m_fixtures; }
    [[nodiscard]] bool dryRun() const { return m_dryRun; }
    [[nodiscard]] double undoSeconds() const { return m_undoSeconds; }
    void setUndoSeconds(double seconds) { m_undoSeconds = seconds; }
    // The undo toast's Dismiss clears the failure line.
    void setFailure(const std::optional<QString> &failure);

    // The invitations still to deal with, in load order: neither remembered, held nor being sent.
    [[nodiscard]] QList<Invite> open() const;
    // Store key to the raw answer remembered here (14 days).
    [[nodiscard]] QHash<QString, QString> answered() const;
    [[nodiscard]] int badge() const;
    [[nodiscard]] int holdingCount() const { return int(m_holding.size()); }
    // The one open invitation with this share key; none when none or several match.
    [[nodiscard]] std::optional<Invite> invite(const QString &matchingShare) const;
    // The answer held, else remembered, for this share key (the newest remembered one when several).
    [[nodiscard]] std::optional<RSVP> answer(const QString &forShare) const;

    // Reloads the invitations, the accounts and the status; `done` runs when this load has finished.
    void load(std::function<void()> done = {});

    // Holds the answer for the undo window, then sends it. Invitations that cannot be answered here,
    // or whose answer is being sent, are left alone.
    void answer(const Invite &invite, RSVP answer);
    // Holds one answer for every open invitation that can be answered here.
    void answerAll(RSVP answer);
    // Takes back every held answer.
    void undo();
    // Ends every undo window now and sends the held answers one after another in load order.
    void sendHeldNow(std::function<void()> done = {});

signals:
    void invitesChanged();
    void problemsChanged();
    void statusChanged();
    void holdingChanged();
    void sendingChanged();
    void noteChanged();
    void failureChanged();

private:
    struct Fetched
    {
        std::optional<QJsonObject> suite;
        int suiteCode = 0;
        std::optional<QJsonObject> accounts;
        int accountsCode = 0;
    };
    void fetchBoth(const QString &token, std::function<void(const Fetched &)> done);
    void apply(const Fetched &fetched);
    void signOut();
    void setInvites(const QList<Invite> &invites);
    void setProblems(const QList<SyncProblem> &problems);
    void setStatus(const Status &status);
    void setNote(const std::optional<QString> &note);
    void setSendingKey(const QString &key, bool on);
    void hold(const Invite &invite, RSVP answer);
    void dropTimer(const QString &key);
    void send(const Invite &invite, RSVP answer, quint64 generation, std::function<void()> done);
    void sendQueue(const QList<Invite> &queue, qsizetype index, std::function<void()> done);
    void remember(const Invite &invite, RSVP answer);
    [[nodiscard]] bool testRun() const { return m_fixtures || m_dryRun; }

    QList<Invite> m_invites;
    QList<SyncProblem> m_problems;
    Status m_status;
    QHash<QString, Held> m_holding;
    QSet<QString> m_sending;
    std::optional<QString> m_note;
    std::optional<QString> m_failure;
    bool m_fixtures = false;
    bool m_dryRun = false;
    double m_undoSeconds = defaultUndoSeconds;
    QHash<QString, QTimer *> m_timers;
    quint64 m_generation = 0;
    quint64 m_loads = 0;
};

} // namespace tessel::calendar
