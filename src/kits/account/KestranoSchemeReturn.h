#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace tessel {

// Whether the desktop hands the URL scheme's sign-in return back to this program: the manifest claims
// the scheme and the desktop's default handler of "x-scheme-handler/<scheme>" is an entry that runs this
// program's executable (any copy of it hands the address to the running one). A copy started from a
// build folder has no such entry, so a browser return could never reach it.
class KestranoSchemeReturn
{
public:
    // The last answer of the desktop; nothing until one came. Main thread.
    [[nodiscard]] static std::optional<bool> known();
    // Asks the desktop on a worker thread (never blocking the caller); `answer` runs on the main thread
    // with the answer, which `known()` then keeps. Main thread.
    static void ask(std::function<void(bool)> answer);
    // Forgets the kept answer (tests).
    static void forget();

    // Pure pieces, any thread: whether a desktop entry file runs `executable`; the entry that the
    // desktop names for `scheme`, read with `xdg-mime` (waits for the process).
    [[nodiscard]] static bool entryRuns(const QString &entryPath, const QString &executable);
    [[nodiscard]] static bool desktopLeadsBack(const QString &scheme, const QString &executable);
};

} // namespace tessel
