#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tessel::menubar {

// How the outcome of a manual diagnostics send is shown: a sink that stores the code in the app state
// and an action that opens the settings window on its About tab, both set at start-up.
// Minimal for now: the rest of the diagnostics configuration comes with the diagnostics kit.
class DiagConfig final
{
public:
    static const DiagConfig &shared();
    static void install();
    // Stores the code (empty and failed when none), then opens the About tab.
    void present(const std::optional<QString> &code) const;

    using SupportSink = std::function<void(const QString &code, bool failed)>;
    static void setSupportSink(SupportSink sink);
    static void setShowAbout(std::function<void()> show);

private:
    DiagConfig() = default;
};

} // namespace tessel::menubar
