#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tessel::menubar {

// Where the outcome of a manual diagnostics send goes: it keeps the code (or the failure), hands both
// to a sink, and opens the About tab now when the application is active or once at its next
// activation. The About page sends to it directly; the shell's diagnostics configuration forwards the
// kit's outcomes to it and sets its seams at start-up (the sink into the app state, the action that
// opens the settings window). Process-wide; main thread only.
class SupportOutcome
{
public:
    using Sink = std::function<void(const QString &code, bool failed)>;

    // Stores the code (empty and failed when none), tells the sink, then shows the About tab.
    static void present(const std::optional<QString> &code);

    static void setSink(Sink sink);
    static void setShowAbout(std::function<void()> show);
    // Replaces the "is the application active" test (tests answer it themselves).
    static void setIsActive(std::function<bool()> test);
    // What the last `present` stored.
    [[nodiscard]] static QString code();
    [[nodiscard]] static bool failed();
    // Whether the About tab waits for the next activation.
    [[nodiscard]] static bool aboutPending();
    static void _resetForTests();
};

} // namespace tessel::menubar
