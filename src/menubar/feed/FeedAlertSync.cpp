/*
 * Moves alert settings and handled-alert marks between the outbox, the session and the web
 * service. A mark enters the stored outbox through queueHandled and leaves it in flushHandledWith
 * once its post is answered 200; pullHandled flushes first and then fetches the server's map. The
 * flushes share m_sending, which holds a key back from a second post while the first is
 * unanswered. Each outbox change reads the whole list and writes it back, so two changes must not
 * interleave.
 */
#include "menubar/feed/FeedAlertSync.h"

#include "kits/diagnostics/Diag.h"
#include "menubar/feed/FeedDecoder.h"
#include "menubar/feed/FeedWire.h"
#include "menubar/feed/SessionVault.h"
#include "platform/Defaults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace tessel::menubar {

namespace {
const QString syncOutboxKey = QStringLiteral("handledOutbox");
const QString syncHandledPath = QStringLiteral("/api/calendar/alerts/handled");
const QString syncPrefsPath = QStringLiteral("/api/calendar/prefs");
} // namespace

FeedAlertSync::FeedAlertSync(QObject *parent) : QObject(parent) {}

// Without a session, or when the answer holds no settings, `stored` is not called at all, so a
// caller must not wait on it. The guarded pointer also keeps it from running once this object is
// gone.
void FeedAlertSync::saveAlertPrefs(const QVariantMap &prefs, std::function<void(const QVariantMap &)> stored)
{
    SessionVault::loadThen(
        this, [this, prefs, stored = std::move(stored)](std::optional<SessionVault::Session> session) {
            if (!session) return;
            QJsonObject body;
            body.insert(QStringLiteral("alerts"), QJsonObject::fromVariantMap(prefs));
            QPointer<FeedAlertSync> self(this);
            FeedWire::post(syncPrefsPath, session->token, body, [self, stored](const FeedReply &reply) {
                if (!self) return;
                if (const std::optional<QVariantMap> alerts = FeedDecoder::alertPrefs(reply))
                    stored(*alerts);
                else
                    Diag::note(QStringLiteral("prefs save answered ") + QString::number(reply.code));
            });
        });
}

QStringList FeedAlertSync::outbox()
{
    QStringList keys;
    for (const QVariant &item : Defaults::standard().arrayValue(syncOutboxKey).value_or(QVariantList()))
        if (item.typeId() == QMetaType::QString) keys.append(item.toString());
    return keys;
}

void FeedAlertSync::setOutbox(const QStringList &keys)
{
    QVariantList list;
    for (const QString &key : keys)
        list.append(key);
    Defaults::standard().setValue(syncOutboxKey, list);
}

// A key already waiting keeps its place instead of moving to the newest end. With limit 3 and a,
// b, c waiting, adding d makes four keys and mid(1) drops a. The max keeps a short list whole,
// where two keys against limit 3 would give -1.
void FeedAlertSync::queueHandled(const QString &key, int limit)
{
    QStringList keys = outbox();
    if (keys.contains(key)) return;
    keys.append(key);
    setOutbox(keys.mid(std::max<qsizetype>(0, keys.size() - limit)));
}

void FeedAlertSync::flushHandled(std::function<void()> done)
{
    QStringList posted;
    for (const QString &key : outbox())
        if (!m_sending.contains(key)) posted.append(key);
    if (posted.isEmpty()) {
        if (done) done();
        return;
    }
    // From here until the answer these keys are on their way, whatever else flushes meanwhile.
    for (const QString &key : std::as_const(posted))
        m_sending.insert(key);
    QPointer<FeedAlertSync> self(this);
    // Frees the keys whatever the outcome, so a failed post can be tried again. The test of `self`
    // guards only m_sending; `done` is called either way.
    auto finish = [self, posted, done] {
        if (self)
            for (const QString &key : posted)
                self->m_sending.remove(key);
        if (done) done();
    };
    SessionVault::loadThen(this, [this, posted, finish](std::optional<SessionVault::Session> stored) {
        flushHandledWith(stored, posted, finish);
    });
}

void FeedAlertSync::flushHandledWith(const std::optional<SessionVault::Session> &stored,
                                     const QStringList &posted, std::function<void()> finish)
{
    if (!stored) {
        finish();
        return;
    }
    QPointer<FeedAlertSync> self(this);
    FeedWire::post(syncHandledPath, stored->token,
                   QJsonObject{{QStringLiteral("keys"), QJsonArray::fromStringList(posted)}},
                   [self, posted, finish](const FeedReply &reply) {
                       // Other codes leave the outbox untouched. On 200 it is read afresh, not
                       // written from an earlier copy: with a and b posted and c queued meanwhile,
                       // c is what stays.
                       if (self && reply.code == 200) {
                           QStringList left;
                           for (const QString &key : outbox())
                               if (!posted.contains(key)) left.append(key);
                           setOutbox(left);
                           Diag::note(QStringLiteral("handled: sent ") + QString::number(posted.size()));
                       }
                       // Comes after the outbox is rewritten: with the keys freed but still
                       // stored, a flush started from `done` would post them again.
                       finish();
                   });
}

void FeedAlertSync::pullHandled(std::function<void(const Handled &)> merge, std::function<void()> done)
{
    auto finish = [done] {
        if (done) done();
    };
    // Nothing is sent or pulled without a session; the keychain is read on its worker each time.
    SessionVault::loadThen(
        this, [this, merge = std::move(merge), finish](std::optional<SessionVault::Session> first) {
            if (!first) {
                finish();
                return;
            }
            QPointer<FeedAlertSync> self(this);
            flushHandled([self, merge, finish] {
                if (!self) {
                    finish();
                    return;
                }
                // The session is read again because it may have changed during the post. The pull
                // goes ahead even when that post failed.
                SessionVault::loadThen(self, [merge, finish](std::optional<SessionVault::Session> stored) {
                    pullHandledWith(stored, merge, finish);
                });
            });
        });
}

void FeedAlertSync::pullHandledWith(const std::optional<SessionVault::Session> &stored,
                                    std::function<void(const Handled &)> merge, std::function<void()> finish)
{
    if (!stored) {
        finish();
        return;
    }
    FeedWire::get(syncHandledPath, stored->token, [merge, finish](const FeedReply &reply) {
        // An unreadable answer skips `merge`, so a failure is not mistaken for an empty map.
        if (const std::optional<Handled> handled = FeedDecoder::handled(reply)) {
            if (merge) merge(*handled);
        }
        finish();
    });
}

} // namespace tessel::menubar
