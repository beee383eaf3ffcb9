#pragma once

#include "kits/diagnostics/DiagConfiguring.h"
#include "menubar/settings/SupportOutcome.h"

#include <functional>

namespace tessel::menubar {

// The diagnostics kit's configuration for this application: its key, log subsystem and title, the
// feature facts of `FeatureBox`, and how the outcome of a manual send is shown. Showing is
// `SupportOutcome`'s, which the About page reaches without this type; the seams here forward to it:
// a sink that stores the code in the app state, an action that opens the settings window on its About
// tab, and the "is active" test (replaceable for tests).
class DiagConfig final : public DiagConfiguring
{
public:
    static const DiagConfig &shared();
    // Gives the kit this configuration; call once at start-up.
    static void install();

    QString app() const override;
    QString subsystem() const override;
    QString title() const override;
    QVariantMap featureState() const override;
    // Stores the code (empty and failed when none), then opens the About tab now when the
    // application is active, or once at its next activation.
    void present(const std::optional<QString> &code) const override;

    using SupportSink = SupportOutcome::Sink;
    static void setSupportSink(SupportSink sink);
    static void setShowAbout(std::function<void()> show);
    static void setIsActive(std::function<bool()> test);
    // What the last `present` stored.
    [[nodiscard]] static QString supportCode();
    [[nodiscard]] static bool supportFailed();
    [[nodiscard]] static bool aboutPending();
    static void _resetForTests();

private:
    DiagConfig() = default;
};

} // namespace tessel::menubar
