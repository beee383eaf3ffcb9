// What the feed carries back and forth besides the cycle's pulls: alert settings saved by the person,
// and handled-alert marks shared with the person's other computers.
#include "kits/diagnostics/Diag.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/feed/SessionVault.h"
#include "platform/Defaults.h"

#include <QPointer>

#include <cmath>

namespace tessel::menubar {

namespace {
const QString syncOutboxKey = QStringLiteral("handledOutbox");
const QString syncHandledPath = QStringLiteral("/api/calendar/alerts/handled");
const QString syncPrefsPath = QStringLiteral("/api/calendar/prefs");

// The `prefs.alerts` object of a settings answer.
std::optional<QVariantMap> syncAlertsOf(const CalendarFeed::Reply &reply)
{
    // No value means that the answer holds no usable settings; an empty "alerts" object is still a
    // valid, empty map.
    if (reply.code != 200 || !reply.json) return std::nullopt;
    const QJsonValue prefs = reply.json->value(QStringLiteral("prefs"));
    if (!prefs.isObject()) return std::nullopt;
    const QJsonValue alerts = prefs.toObject().value(QStringLiteral("alerts"));
    if (!alerts.isObject()) return std::nullopt;
    return alerts.toObject().toVariantMap();
}
} // namespace

// ---- Alert settings

void CalendarFeed::applyPrefsReply(const Reply &reply)
{
    // An unusable answer leaves the current settings alone.
    if (const std::optional<QVariantMap> alerts = syncAlertsOf(reply)) setAlertPrefs(*alerts);
}

// Lays the changes over the current settings and applies them at once, then posts the result if
// signed in. A failed post is noted and the local values stay.
void CalendarFeed::saveAlertPrefs(const QVariantMap &changes)
{
    QVariantMap next = m_alertPrefs;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        next.insert(it.key(), it.value());
    setAlertPrefs(next);

    if (m_demo || !m_signIn.signedIn()) return;
    SessionVault::loadThen(this, [this, next](std::optional<SessionVault::Session> stored) {
        if (!stored) return;
        QJsonObject body;
        // The whole merged set is sent, not just the changes: with "lead" 2 and "chime" false,
        // changing "lead" to 5 posts both keys.
        body.insert(QStringLiteral("alerts"), QJsonObject::fromVariantMap(next));
        QPointer<CalendarFeed> self(this);
        post(syncPrefsPath, stored->token, body, [self](const Reply &reply) {
            if (!self) return;
            // The settings in the server's answer replace the local ones, including values it may
            // have adjusted.
            if (const std::optional<QVariantMap> alerts = syncAlertsOf(reply))
                self->setAlertPrefs(*alerts);
            else
                Diag::note(QStringLiteral("prefs save answered ") + QString::number(reply.code));
        });
    });
}

// ---- Handled alerts

QStringList CalendarFeed::handledOutbox() const
{
    QStringList keys;
    // A missing list reads as empty, and entries that aren't text are skipped.
    for (const QVariant &item : Defaults::standard().arrayValue(syncOutboxKey).value_or(QVariantList()))
        if (item.typeId() == QMetaType::QString) keys.append(item.toString());
    return keys;
}

void CalendarFeed::setHandledOutbox(const QStringList &keys)
{
    QVariantList list;
    for (const QString &key : keys)
        list.append(key);
    Defaults::standard().setValue(syncOutboxKey, list);
}

// Queues a handled alert for sending, each key once, and schedules a flush. The flush is scheduled
// even for a key already waiting, which gives keys from a failed post another try.
void CalendarFeed::recordHandled(const QString &key)
{
    QStringList outbox = handledOutbox();
    if (!outbox.contains(key)) {
        outbox.append(key);
        // Keeps the newest `handledOutboxLimit` keys. One key over the limit makes this `mid(1)`,
        // which drops the oldest.
        setHandledOutbox(outbox.mid(std::max<qsizetype>(0, outbox.size() - handledOutboxLimit)));
    }
    QPointer<CalendarFeed> self(this);
    // The queued call runs on a later pass of the event loop, so the caller isn't held up by the
    // flush.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) self->flushHandled();
        },
        Qt::QueuedConnection);
}

// Sends the waiting keys. `done` may be empty and reports only that the attempt is over, not that
// it succeeded.
void CalendarFeed::flushHandled(std::function<void()> done)
{
    auto finish = [done] {
        if (done) done();
    };
    // This snapshot travels with the post, so the answer can clear exactly the keys that were
    // sent.
    const QStringList posted = handledOutbox();
    if (m_demo || posted.isEmpty()) {
        finish();
        return;
    }
    SessionVault::loadThen(this, [this, posted, finish](std::optional<SessionVault::Session> stored) {
        flushHandledWith(stored, posted, finish);
    });
}

void CalendarFeed::flushHandledWith(const std::optional<SessionVault::Session> &stored,
                                    const QStringList &posted, std::function<void()> finish)
{
    if (!stored) {
        finish();
        return;
    }
    QPointer<CalendarFeed> self(this);
    post(syncHandledPath, stored->token,
         QJsonObject{{QStringLiteral("keys"), QJsonArray::fromStringList(posted)}},
         [self, posted, finish](const Reply &reply) {
             // Any other answer leaves the outbox as it was, and the keys go out again with the
             // next flush.
             if (self && reply.code == 200) {
                 // Keys queued while the post was on its way stay for the next one.
                 QStringList left;
                 // The outbox is read afresh: if a and b were sent and c was queued meanwhile,
                 // only c remains.
                 for (const QString &key : self->handledOutbox())
                     if (!posted.contains(key)) left.append(key);
                 self->setHandledOutbox(left);
                 Diag::note(QStringLiteral("handled: sent ") + QString::number(posted.size()));
             }
             finish();
         });
}

// Flushes before pulling, so that this computer's own marks can reach the server before its list
// is read. The pull goes ahead even when the flush fails.
void CalendarFeed::pullHandled(std::function<void()> done)
{
    auto finish = [done] {
        if (done) done();
    };
    if (m_demo) {
        finish();
        return;
    }
    SessionVault::loadThen(this, [this, finish](std::optional<SessionVault::Session> first) {
        // This first load only checks that there is a session; without one neither request is
        // made.
        if (!first) {
            finish();
            return;
        }
        QPointer<CalendarFeed> self(this);
        flushHandled([self, finish] {
            if (!self) {
                finish();
                return;
            }
            // The session is loaded again because the stored one may have changed while the flush
            // was running.
            SessionVault::loadThen(self, [finish](std::optional<SessionVault::Session> stored) {
                pullHandledWith(stored, finish);
            });
        });
    });
}

// Merges the server's marks into the shared alert controller. The callback uses nothing of the
// feed, so it needs no guarded pointer.
void CalendarFeed::pullHandledWith(const std::optional<SessionVault::Session> &stored,
                                   std::function<void()> finish)
{
    if (!stored) {
        finish();
        return;
    }
    get(syncHandledPath, stored->token, [finish](const Reply &reply) {
        const QJsonValue handled =
            reply.code == 200 && reply.json ? reply.json->value(QStringLiteral("handled")) : QJsonValue();
        if (handled.isObject()) {
            QHash<QString, double> map;
            const QJsonObject object = handled.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                // Only finite numbers are merged; other values are skipped one by one without
                // rejecting the rest.
                if (it.value().isDouble() && std::isfinite(it.value().toDouble()))
                    map.insert(it.key(), it.value().toDouble());
            }
            AlertController::shared().mergeHandled(map);
        }
        finish();
    });
}

} // namespace tessel::menubar
