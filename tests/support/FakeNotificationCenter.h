#pragma once

#include "platform/NotificationCenter.h"

#include <QList>
#include <QStringList>

namespace tessel::test {

// A notification centre for unit tests: it keeps pending requests in memory (an equal identifier
// replaces), never shows anything, records every addition and removal, and refuses additions when
// told. The permission is whatever the test sets.
class FakeNotificationCenter : public NotificationCenter
{
public:
    NotificationAuthorization status = NotificationAuthorization::authorized;
    // Every request offered to `add`, refused ones included, in order.
    QList<NotificationRequest> added;
    // Each `removePending` call's identifiers.
    QList<QStringList> removals;
    int authorizationRequests = 0;

    // The next additions fail, one for each message, with that message.
    void refuseNext(const QStringList &messages) { m_refusals = messages; }
    void setPending(const QList<NotificationRequest> &requests) { m_pending = requests; }
    [[nodiscard]] QStringList pendingIDs() const
    {
        QStringList ids;
        for (const NotificationRequest &request : m_pending)
            ids.append(request.identifier);
        return ids;
    }

    [[nodiscard]] NotificationAuthorization authorization() override { return status; }
    void requestAuthorization(std::function<void(bool granted)> done) override
    {
        ++authorizationRequests;
        if (done) done(status == NotificationAuthorization::authorized);
    }
    [[nodiscard]] QList<NotificationRequest> pending() const override { return m_pending; }
    std::optional<QString> add(const NotificationRequest &request) override
    {
        added.append(request);
        if (!m_refusals.isEmpty()) return m_refusals.takeFirst();
        m_pending.removeIf(
            [&](const NotificationRequest &held) { return held.identifier == request.identifier; });
        m_pending.append(request);
        return std::nullopt;
    }
    void removePending(const QStringList &identifiers) override
    {
        removals.append(identifiers);
        m_pending.removeIf(
            [&](const NotificationRequest &held) { return identifiers.contains(held.identifier); });
    }
    void setCategories(const QList<NotificationCategory> &categories) override { m_categories = categories; }
    [[nodiscard]] QList<NotificationCategory> categories() const override { return m_categories; }
    void setDelegate(NotificationDelegate *delegate) override { m_delegate = delegate; }
    [[nodiscard]] NotificationDelegate *delegate() const override { return m_delegate; }

private:
    QList<NotificationRequest> m_pending;
    QList<NotificationCategory> m_categories;
    NotificationDelegate *m_delegate = nullptr;
    QStringList m_refusals;
};

} // namespace tessel::test
