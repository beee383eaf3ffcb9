#pragma once

#include "menubar/feed/SessionVault.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tessel::menubar {

// What the feed carries to the web service and back besides its pulls: the alert settings the person
// saves, and the handled-alert marks shared with the person's other computers. The marks wait in an
// outbox kept in the settings ("handledOutbox", the newest few) until a post of them is answered; a
// mark already on its way is not posted again by a flush that starts meanwhile (a pull's, beside the
// one the mark itself started), only once that post failed.
//
// Owned by `CalendarFeed` as its child and dropped with it, which also drops the answers still on their
// way. It sends only with a stored session, read through `SessionVault::loadThen` so the main thread
// never waits on the keychain; the feed decides about demo mode and sign-in. Main thread.
class FeedAlertSync : public QObject
{
    Q_OBJECT
public:
    using Handled = QHash<QString, double>;

    explicit FeedAlertSync(QObject *parent = nullptr);

    // Posts the whole settings dictionary; `stored` gets the settings the server answers with.
    void saveAlertPrefs(const QVariantMap &prefs, std::function<void(const QVariantMap &)> stored);
    // Queues a share key, keeping the newest `limit`.
    void queueHandled(const QString &key, int limit);
    // Posts the outbox but for the keys already on their way; keys queued while the post was on its way
    // stay for the next one.
    void flushHandled(std::function<void()> done);
    // Posts the outbox, then pulls the map of alerts handled anywhere and hands it to `merge`.
    void pullHandled(std::function<void(const Handled &)> merge, std::function<void()> done);

    [[nodiscard]] static QStringList outbox();

private:
    void flushHandledWith(const std::optional<SessionVault::Session> &stored, const QStringList &posted,
                          std::function<void()> finish);
    static void pullHandledWith(const std::optional<SessionVault::Session> &stored,
                                std::function<void(const Handled &)> merge, std::function<void()> finish);
    static void setOutbox(const QStringList &keys);

    // The keys of the posts on their way, from the outbox's read until their answer.
    QSet<QString> m_sending;
};

} // namespace tessel::menubar
