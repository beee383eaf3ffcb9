/*
 * Puts a fixed sleep in front of each call to an in-memory keychain and hands the store's answer
 * on unchanged; a separate wait lets a test catch up with the keychain's worker.
 */
#include "support/SlowKeychain.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace tessel::test {

SlowKeychain::SlowKeychain(std::shared_ptr<MemoryKeychain> store, int delayMs)
    : m_store(std::move(store)), m_delayMs(delayMs)
{
}

void SlowKeychain::wait() const
{
    QThread::msleep(ulong(m_delayMs));
}

KeychainResult SlowKeychain::read(const KeychainItem &item)
{
    wait();
    return m_store->read(item);
}

KeychainResult SlowKeychain::add(const KeychainItem &item, const QByteArray &data, const QString &label)
{
    wait();
    return m_store->add(item, data, label);
}

int SlowKeychain::update(const KeychainItem &item, const QByteArray &data)
{
    wait();
    return m_store->update(item, data);
}

int SlowKeychain::remove(const KeychainItem &item)
{
    wait();
    return m_store->remove(item);
}

bool waitUntilKeychainIdle(int timeoutMs)
{
    // Shared rather than captured by reference: after a timeout the queued work may still run and
    // set the flag once this function has returned.
    auto idle = std::make_shared<std::atomic<bool>>(false);
    Keychain::runOnWorker([idle] { *idle = true; });
    return QTest::qWaitFor([idle] { return idle->load(); }, timeoutMs);
}

} // namespace tessel::test
