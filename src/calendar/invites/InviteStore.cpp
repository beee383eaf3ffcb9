/*
 * Loads the invitations and the accounts' sync problems, and carries each answer from held to
 * sending to remembered. An answer first waits under a timer, during which it can be undone or
 * replaced; then it is posted, or in a test run only logged, and a success is written to the
 * record. The open invitations are computed on demand as those in none of these three stages, so a
 * failed answer makes its invitation open again. Two counters make late callbacks harmless: one
 * numbers the loads, the other the held answers. Callbacks from the network check that the store
 * still exists before they touch it.
 */
#include "calendar/invites/InviteStore.h"

#include "calendar/alerts/HandledSync.h"
#include "calendar/invites/InviteRecord.h"
#include "calendar/invites/InviteWire.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <limits>
#include <memory>

namespace tessel::calendar {

namespace {
QDateTime inviteFixtureStart(const QDate &day, int days, int hour, int minute)
{
    const QDate date = day.addDays(days);
    const QDateTime start(date, QTime(hour, minute), Qt::LocalTime);
    // When the local time is not valid, the start of `day` itself is used, without the added days.
    return start.isValid() ? start : day.startOfDay(Qt::LocalTime);
}
} // namespace

InviteStore &InviteStore::shared()
{
    // Made at the first call, which must come after the application object exists because it reads
    // the arguments. It is not deleted at exit.
    static InviteStore *store = new InviteStore(QCoreApplication::arguments());
    return *store;
}

InviteStore::InviteStore(const QStringList &arguments, QObject *parent)
    : QObject(parent), m_fixtures(arguments.contains(QString::fromLatin1(fixturesSwitch))),
      m_dryRun(arguments.contains(QString::fromLatin1(dryRunSwitch)))
{
    // The reset needs neither of the other two switches, and runs before anything reads the
    // record.
    if (arguments.contains(QString::fromLatin1(resetSwitch))) InviteRecord::resetQA();
}

InviteStore::~InviteStore() = default;

QString InviteStore::notConfirmed(const QString &title)
{
    return QStringLiteral("Your reply to ") + title +
           QStringLiteral(" is not confirmed yet. Check the invitation before answering again.");
}

std::optional<QDateTime> InviteStore::parse(const QString &text, bool allDay)
{
    return InviteWire::parseDate(text, allDay);
}

QList<Invite> InviteStore::fixtureInvites(const QDateTime &now)
{
    // The days count from today, so the samples stay ahead of the present. They cover a series, a
    // missing place, an all-day event and one that has only a link.
    const QDate day = now.toLocalTime().date();
    const QString test = QStringLiteral("test");
    return {
        {QStringLiteral("fixture-1"), test, QStringLiteral("TEST Weekly check-in"),
         inviteFixtureStart(day, 1, 13, 0), false, QStringLiteral("TEST Room 4"), true, true, std::nullopt},
        {QStringLiteral("fixture-2"), test, QStringLiteral("TEST Dinner with a member"),
         inviteFixtureStart(day, 3, 19, 30), false, QStringLiteral("TEST Restaurant"), false, true,
         std::nullopt},
        {QStringLiteral("fixture-3"), test, QStringLiteral("TEST Board prep"),
         inviteFixtureStart(day, 6, 9, 0), false, QString(), false, true, std::nullopt},
        {QStringLiteral("fixture-4"), test, QStringLiteral("TEST Team offsite"),
         inviteFixtureStart(day, 9, 0, 0), true, QStringLiteral("TEST Lodge"), false, true, std::nullopt},
        {QStringLiteral("fixture-5"), test, QStringLiteral("TEST Outlook review"),
         inviteFixtureStart(day, 2, 15, 0), false, QString(), false, false,
         QUrl(QString::fromLatin1(fixtureLink))},
    };
}

qint64 InviteStore::sent()
{
    return InviteRecord::sent();
}

qint64 InviteStore::held()
{
    return InviteRecord::held();
}

QStringList InviteStore::log()
{
    return InviteRecord::lines();
}

// MARK: - Questions of the views

QList<Invite> InviteStore::open() const
{
    // Read once before the loop, since each call goes through the stored record. Entries dropped
    // there for age make their invitation open again if it is still in the list.
    const QHash<QString, QString> done = answered();
    QList<Invite> result;
    for (const Invite &invite : m_invites) {
        const QString key = invite.key();
        if (!done.contains(key) && !m_holding.contains(key) && !m_sending.contains(key))
            result.append(invite);
    }
    return result;
}

QHash<QString, QString> InviteStore::answered() const
{
    QHash<QString, QString> result;
    const auto record = InviteRecord::read(testRun());
    // Taking the first item is sound because read() drops entries with fewer than two.
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        result.insert(it.key(), it.value().first());
    return result;
}

int InviteStore::badge() const
{
    // With three open invitations and one sync problem the badge shows 4.
    return int(open().size() + m_problems.size());
}

// A share key can fit several invitations. Only a single open match is returned; with two there is
// no telling which one is meant, so the result is empty.
std::optional<Invite> InviteStore::invite(const QString &matchingShare) const
{
    std::optional<Invite> found;
    int matches = 0;
    for (const Invite &invite : open()) {
        if (invite.share() != matchingShare) continue;
        ++matches;
        found = invite;
    }
    return matches == 1 ? found : std::nullopt;
}

// An answer still being held comes before the record, as it is the person's latest choice.
std::optional<RSVP> InviteStore::answer(const QString &forShare) const
{
    for (const Invite &invite : m_invites) {
        if (invite.share() != forShare) continue;
        const auto held = m_holding.constFind(invite.key());
        if (held != m_holding.cend()) return held->answer;
    }
    // Two invitations of the same title and minute answered here: the newest answer stands.
    std::optional<QString> word;
    double newest = -std::numeric_limits<double>::infinity();
    const auto record = InviteRecord::read(testRun());
    for (const QStringList &entry : record) {
        // A share key is the third item, so an entry without one cannot match.
        if (entry.size() < 3 || entry.at(2) != forShare) continue;
        const double moment = entry.at(1).toDouble();
        // The hash has no fixed order, so the moments decide: of 1000 and 2000 the second wins
        // whichever comes first.
        if (!word || moment > newest) {
            word = entry.at(0);
            newest = moment;
        }
    }
    return word ? RSVP::fromRawValue(*word) : std::nullopt;
}

// MARK: - Loading

void InviteStore::load(std::function<void()> done)
{
    // Each load takes the next number. If load 2 starts while load 1 is waiting, m_loads is 2 and
    // the result of load 1 is dropped.
    const quint64 mine = ++m_loads;
    if (m_fixtures) {
        setInvites(fixtureInvites(Clock::now()));
        setProblems({{QString::fromLatin1(fixtureAccount)}});
        setStatus({Status::ready, {}});
        if (done) done();
        return;
    }
    setStatus({Status::loading, {}});
    QPointer<InviteStore> self(this);
    auto finish = [self, mine, done](const std::function<void()> &work) {
        // An older load that ends after a newer one began changes nothing.
        if (work && self && self->m_loads == mine) work();
        // Runs in every case, also for an overtaken load or a store that is gone, so a caller
        // waiting for the end is not left hanging.
        if (done) done();
    };
    HandledSync::sessionToken([self, finish](std::optional<QString> token) {
        if (!self) return finish({});
        // No token means nobody is signed in, which empties the lists instead of reporting a
        // failed load.
        if (!token) return finish([self] { self->signOut(); });
        self->fetchBoth(*token, [self, finish](const Fetched &first) {
            if (!self) return finish({});
            // A 401 from either request is enough for a second round with both.
            if (first.suiteCode != 401 && first.accountsCode != 401)
                return finish([self, first] { self->apply(first); });
            // A refused session was cleared by the refusal: one new token, one more try.
            HandledSync::sessionToken([self, finish, first](std::optional<QString> renewed) {
                if (!self) return finish({});
                if (!renewed) {
                    // Without a new token the two refusals weigh differently. A refused suite
                    // request signs out; if only the accounts request was refused, the first
                    // round's invitations are still used.
                    if (first.suiteCode == 401) return finish([self] { self->signOut(); });
                    return finish([self, first] { self->apply(first); });
                }
                self->fetchBoth(*renewed, [self, finish](const Fetched &second) {
                    if (!self) return finish({});
                    // There is no third try. A repeated 401 for the accounts alone does not sign
                    // out, and what did arrive is applied.
                    if (second.suiteCode == 401) return finish([self] { self->signOut(); });
                    finish([self, second] { self->apply(second); });
                });
            });
        });
    });
}

void InviteStore::fetchBoth(const QString &token, std::function<void(const Fetched &)> done)
{
    // Shared by both replies, which arrive in either order after this function has returned. The
    // count goes from 2 to 1 to 0, and the second reply passes the results on.
    auto fetched = std::make_shared<Fetched>();
    auto waiting = std::make_shared<int>(2);
    auto settle = [fetched, waiting, done] {
        if (--*waiting == 0) done(*fetched);
    };
    InviteWire::get(QString::fromLatin1(InviteWire::suitePath), token,
                    [fetched, settle](const InviteWire::Result &r) {
                        fetched->suite = r.json;
                        fetched->suiteCode = r.code;
                        settle();
                    });
    InviteWire::get(QString::fromLatin1(InviteWire::accountsPath), token,
                    [fetched, settle](const InviteWire::Result &r) {
                        fetched->accounts = r.json;
                        fetched->accountsCode = r.code;
                        settle();
                    });
}

void InviteStore::apply(const Fetched &fetched)
{
    // Missing or unreadable invitations leave the old list in place and only the status turns to
    // failed. The problems are judged separately: their failure keeps the old ones and does not
    // affect the status.
    const auto rows = fetched.suite ? InviteWire::invites(*fetched.suite) : std::nullopt;
    if (rows) setInvites(*rows);
    if (fetched.accounts)
        if (const auto found = InviteWire::problems(*fetched.accounts)) setProblems(*found);
    // Set last, so that a view reacting to the status finds the new lists in place.
    setStatus(rows ? Status{Status::ready, {}} : Status::failedWith(QString::fromLatin1(failedLoadSentence)));
}

void InviteStore::signOut()
{
    // Only what was loaded is cleared. The remembered answers and anything held stay as they are.
    setInvites({});
    setProblems({});
    setStatus({Status::signedOut, {}});
}

// MARK: - Setters that tell the views only of real changes

void InviteStore::setInvites(const QList<Invite> &invites)
{
    // A reload that brings an equal list emits nothing, so the views are not rebuilt for it. The
    // other setters work the same way.
    if (m_invites == invites) return;
    m_invites = invites;
    emit invitesChanged();
}

void InviteStore::setProblems(const QList<SyncProblem> &problems)
{
    if (m_problems == problems) return;
    m_problems = problems;
    emit problemsChanged();
}

void InviteStore::setStatus(const Status &status)
{
    if (m_status == status) return;
    m_status = status;
    emit statusChanged();
}

void InviteStore::setNote(const std::optional<QString> &note)
{
    if (m_note == note) return;
    m_note = note;
    emit noteChanged();
}

void InviteStore::setFailure(const std::optional<QString> &failure)
{
    if (m_failure == failure) return;
    m_failure = failure;
    emit failureChanged();
}

void InviteStore::setSendingKey(const QString &key, bool on)
{
    // Already in the wanted state: adding a present key or removing an absent one is no change.
    if (m_sending.contains(key) == on) return;
    if (on)
        m_sending.insert(key);
    else
        m_sending.remove(key);
    emit sendingChanged();
}

// MARK: - Answering

void InviteStore::answer(const Invite &invite, RSVP answer)
{
    if (!invite.reply) return;
    // An answer on its way cannot be replaced, so no two posts for one invitation run at once. One
    // that is merely held can be, and its waiting time starts again.
    if (m_sending.contains(invite.key())) return;
    Usage::record(Usage::Feature::rsvp);
    setFailure(std::nullopt);
    hold(invite, answer);
    setNote(answer.past() + QStringLiteral(": ") + invite.title);
}

void InviteStore::answerAll(RSVP answer)
{
    // Gathered before the first hold(), because holding an invitation takes it out of open().
    QList<Invite> targets;
    for (const Invite &invite : open())
        if (invite.reply) targets.append(invite);
    if (targets.isEmpty()) return;
    Usage::record(Usage::Feature::rsvpAll);
    setFailure(std::nullopt);
    for (const Invite &invite : targets)
        hold(invite, answer);
    // One invitation gives "1 invitation", three give "3 invitations".
    const auto count = targets.size();
    setNote(answer.past() + QLatin1Char(' ') + QString::number(count) + QStringLiteral(" invitation") +
            (count == 1 ? QString() : QStringLiteral("s")));
}

void InviteStore::undo()
{
    // dropTimer() changes m_timers and not m_holding, so this loop may run over the held answers.
    // All of them are undone together, not just the latest; answers already sending are beyond
    // reach.
    for (auto it = m_holding.cbegin(); it != m_holding.cend(); ++it)
        dropTimer(it.key());
    m_holding.clear();
    emit holdingChanged();
    setNote(std::nullopt);
}

void InviteStore::sendHeldNow(std::function<void()> done)
{
    // The queue follows the order of the list. A held answer whose invitation is no longer in
    // m_invites is not queued and goes out by its own timer.
    QList<Invite> queue;
    for (const Invite &invite : m_invites)
        if (m_holding.contains(invite.key())) queue.append(invite);
    if (queue.isEmpty()) {
        if (done) done();
        return;
    }
    sendQueue(queue, 0, std::move(done));
}

void InviteStore::sendQueue(const QList<Invite> &queue, qsizetype index, std::function<void()> done)
{
    // Sends one at a time: the next starts from the callback of the one before. Entries undone in
    // the meantime are skipped, so with the second of three undone, the first is followed by the
    // third.
    for (; index < queue.size(); ++index) {
        const Invite &invite = queue.at(index);
        const auto held = m_holding.constFind(invite.key());
        if (held == m_holding.cend()) continue;
        // A copy, since send() removes the entry from the hash.
        const Held entry = *held;
        dropTimer(invite.key());
        QPointer<InviteStore> self(this);
        send(invite, entry.answer, entry.generation, [self, queue, index, done] {
            if (self) self->sendQueue(queue, index + 1, done);
        });
        return;
    }
    if (done) done();
}

// Starts or restarts the waiting time of one answer. If a first answer got generation 5 and its
// replacement 6, a late call for 5 finds 6 in the entry and sends nothing.
void InviteStore::hold(const Invite &invite, RSVP answer)
{
    const quint64 generation = ++m_generation;
    const QString key = invite.key();
    m_holding.insert(key, {answer, generation});
    emit holdingChanged();
    // The old timer must go before the new one takes its place under the key, or it would run on
    // with nothing left to stop it.
    dropTimer(key);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // Qt's default coarse timer may be off by about 5 percent.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(int(m_undoSeconds * 1000));
    // Everything is captured by value because the call comes later. The timer is a child of the
    // store, so it cannot fire after the store is gone.
    connect(timer, &QTimer::timeout, this,
            [this, invite, answer, generation] { send(invite, answer, generation, {}); });
    m_timers.insert(key, timer);
    timer->start();
}

void InviteStore::dropTimer(const QString &key)
{
    // Gives null for a key without a timer, so callers need not check. Deletion is deferred
    // because send() gets here from the timer's own timeout.
    if (QTimer *timer = m_timers.take(key)) {
        timer->stop();
        timer->deleteLater();
    }
}

void InviteStore::send(const Invite &invite, RSVP answer, quint64 generation, std::function<void()> done)
{
    const QString key = invite.key();
    const auto held = m_holding.constFind(key);
    // Undone, replaced by a newer answer, or already sent.
    if (held == m_holding.cend() || held->generation != generation) {
        if (done) done();
        return;
    }
    // Removed before any waiting begins, so a second call with the same generation, from the timer
    // or from sendHeldNow(), stops at the check above.
    m_holding.remove(key);
    dropTimer(key);
    emit holdingChanged();
    // The note stays while other answers are held, as they can still be undone.
    if (m_holding.isEmpty()) setNote(std::nullopt);
    // From here each path that goes on must clear the key again, or the invitation would stay out
    // of open() and refuse further answers.
    setSendingKey(key, true);

    // Test runs end here, without a token or a request, but go through the same stages and write
    // to their own record.
    if (testRun()) {
        InviteRecord::log(QStringLiteral("held ") + answer.rawValue() +
                          (m_fixtures ? QStringLiteral(" fixture") : QStringLiteral(" invitation")));
        InviteRecord::countHeld();
        // Before the sending mark is cleared, so the invitation does not appear open for a moment
        // in between.
        remember(invite, answer);
        setSendingKey(key, false);
        if (done) done();
        return;
    }

    QPointer<InviteStore> self(this);
    HandledSync::sessionToken([self, invite, answer, key, done](std::optional<QString> token) {
        // Unlike in load(), `done` is not called when the store is gone.
        if (!self) return;
        if (!token) {
            // Nothing was remembered and the answer is no longer held, so clearing the key makes
            // the invitation open again.
            self->setFailure(QString::fromLatin1(signInSentence));
            self->setSendingKey(key, false);
            if (done) done();
            return;
        }
        InviteWire::post(
            invite, answer, *token, [self, invite, answer, key, done](const InviteWire::Posted &posted) {
                if (!self) return;
                if (!posted.completed) {
                    // No reply came, so 0 stands in for the code. The answer may or may not have
                    // arrived, which is why the message asks to check first.
                    InviteRecord::log(QStringLiteral("failed 0"));
                    self->setFailure(notConfirmed(invite.title));
                } else if (posted.code == 200 && posted.json &&
                           posted.json->value(QStringLiteral("ok")) == QJsonValue(true)) {
                    // Counts as sent only with code 200 and an "ok" that is the JSON value true. A
                    // 200 with false or without readable JSON takes the branch below.
                    InviteRecord::log(QStringLiteral("sent ") + answer.rawValue());
                    InviteRecord::countSent();
                    self->remember(invite, answer);
                } else {
                    // Drops the refused session. The post itself is not repeated; the person has
                    // to answer again.
                    if (posted.code == 401) HandledSync::clearSession();
                    InviteRecord::log(QStringLiteral("failed ") + QString::number(posted.code));
                    const QJsonValue error = posted.json ? posted.json->value(QStringLiteral("error"))
                                                         : QJsonValue(QJsonValue::Undefined);
                    // The server's own words are shown when it sent a string; a missing or
                    // different value gives the general sentence.
                    self->setFailure(error.isString() ? error.toString() : notConfirmed(invite.title));
                }
                self->setSendingKey(key, false);
                if (done) done();
            });
    });
}

void InviteStore::remember(const Invite &invite, RSVP answer)
{
    // The share key is stored along with the answer so that answer(forShare) can find it after the
    // invitation has left the list.
    InviteRecord::remember(testRun(), invite.key(), answer.rawValue(), invite.share());
}

} // namespace tessel::calendar
