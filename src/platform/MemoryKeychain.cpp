/*
 * Stores items in a list searched from the front, under one mutex. The four keychain operations
 * share an order: lock, count the call, answer the set failure if there is one, then work on what
 * `indexOf` finds. The test views lock too, but neither count nor fail.
 */
#include "platform/MemoryKeychain.h"

#include <QMutexLocker>

namespace tessel {

MemoryKeychain::MemoryKeychain(QString defaultGroup) : m_defaultGroup(std::move(defaultGroup)) {}

// Callers hold the mutex, which is not recursive. Answers the earliest added match, or -1.
int MemoryKeychain::indexOf(const KeychainItem &item) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const Stored &s = m_items.at(i);
        if (s.service != item.service || s.account != item.account) continue;
        if (item.accessGroup && *item.accessGroup != s.accessGroup) continue;
        return i;
    }
    return -1;
}

KeychainResult MemoryKeychain::read(const KeychainItem &item)
{
    QMutexLocker lock(&m_mutex);
    ++m_calls;
    if (m_failure) return {*m_failure, {}, {}};
    const int i = indexOf(item);
    if (i < 0) return {Keychain::itemNotFound, {}, {}};
    // Returns the stored group, so a query without one learns where the item was.
    return {Keychain::success, m_items.at(i).data, m_items.at(i).accessGroup};
}

KeychainResult MemoryKeychain::add(const KeychainItem &item, const QByteArray &data, const QString &label)
{
    QMutexLocker lock(&m_mutex);
    ++m_calls;
    if (m_failure) return {*m_failure, {}, {}};
    const QString group = item.accessGroup.value_or(m_defaultGroup);
    // The group is filled in before the duplicate check; the same service and account in another
    // group is then no duplicate.
    KeychainItem exact{item.service, item.account, group};
    if (indexOf(exact) >= 0) return {Keychain::duplicateItem, {}, {}};
    m_items.append({item.service, item.account, group, label, data});
    return {Keychain::success, data, group};
}

int MemoryKeychain::update(const KeychainItem &item, const QByteArray &data)
{
    QMutexLocker lock(&m_mutex);
    ++m_calls;
    if (m_failure) return *m_failure;
    const int i = indexOf(item);
    if (i < 0) return Keychain::itemNotFound;
    // Replaces the data of the first match and keeps its label and group.
    m_items[i].data = data;
    return Keychain::success;
}

int MemoryKeychain::remove(const KeychainItem &item)
{
    QMutexLocker lock(&m_mutex);
    ++m_calls;
    if (m_failure) return *m_failure;
    bool any = false;
    // Searches again after each removal because the indexes shift. Without a group in the query,
    // copies in groups A and B both go.
    for (int i = indexOf(item); i >= 0; i = indexOf(item)) {
        m_items.removeAt(i);
        any = true;
    }
    return any ? Keychain::success : Keychain::itemNotFound;
}

QList<MemoryKeychain::Stored> MemoryKeychain::items() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

std::optional<MemoryKeychain::Stored> MemoryKeychain::find(const QString &service,
                                                           const QString &account) const
{
    QMutexLocker lock(&m_mutex);
    const int i = indexOf({service, account, std::nullopt});
    if (i < 0) return std::nullopt;
    return m_items.at(i);
}

int MemoryKeychain::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void MemoryKeychain::setFailure(std::optional<int> status)
{
    QMutexLocker lock(&m_mutex);
    m_failure = status;
}

void MemoryKeychain::clear()
{
    QMutexLocker lock(&m_mutex);
    // The call count and the set failure survive.
    m_items.clear();
}

} // namespace tessel
