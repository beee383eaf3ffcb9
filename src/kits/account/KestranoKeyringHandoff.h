#pragma once

#include <QString>

#include <functional>

namespace tessel {

// The zero-click hand-off: trades the shared keyring token for this application's own session at the
// hub, and revokes the keyring token when the person forgets it. Stateless; callable from any thread,
// with every answer delivered on the main thread.
class KestranoKeyringHandoff
{
public:
    // Answers true when a session was stored; false when there was nothing to trade, the person had
    // declined, a session already exists or the hub refused.
    static void signIn(std::function<void(bool)> completion);
    static void forget(std::function<void()> completion = {});
    // The label of this computer sent as "device_label".
    [[nodiscard]] static QString deviceLabel();
};

} // namespace tessel
