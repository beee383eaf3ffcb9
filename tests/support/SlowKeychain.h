#pragma once

#include "platform/Keychain.h"
#include "platform/MemoryKeychain.h"

#include <memory>

namespace tessel::test {

// A keychain as slow as a secret service that takes its time: every call waits `delayMs` on the
// calling thread, then answers from an in-memory store. It reports itself persistent, like the real
// service, so a call from the GUI thread counts in `Keychain::guiThreadCalls()`.
class SlowKeychain : public KeychainBackend
{
public:
    SlowKeychain(std::shared_ptr<MemoryKeychain> store, int delayMs);

    KeychainResult read(const KeychainItem &item) override;
    KeychainResult add(const KeychainItem &item, const QByteArray &data, const QString &label) override;
    int update(const KeychainItem &item, const QByteArray &data) override;
    int remove(const KeychainItem &item) override;
    [[nodiscard]] bool persistent() const override { return true; }
    [[nodiscard]] QString name() const override { return QStringLiteral("slow-test"); }

private:
    void wait() const;

    std::shared_ptr<MemoryKeychain> m_store;
    int m_delayMs;
};

// Waits, turning the event loop, until every piece of work handed to the keychain's worker so far has
// run; false when that takes longer than `timeoutMs`.
bool waitUntilKeychainIdle(int timeoutMs = 30000);

} // namespace tessel::test
