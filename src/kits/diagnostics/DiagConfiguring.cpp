#include "kits/diagnostics/DiagConfiguring.h"

#include "platform/AppBundle.h"

#include <atomic>

namespace tessel {

namespace {
class NeutralDiagConfig final : public DiagConfiguring
{
public:
    QString app() const override { return {}; }
    QString subsystem() const override { return AppBundle::identifier(); }
    QString title() const override { return AppBundle::displayName(); }
    QVariantMap featureState() const override { return {}; }
    void present(const std::optional<QString> &) const override {}
};

std::atomic<const DiagConfiguring *> &installedDiagConfig()
{
    static std::atomic<const DiagConfiguring *> config{nullptr};
    return config;
}
} // namespace

void DiagConfiguring::install(const DiagConfiguring *config)
{
    // Stores the bare pointer without taking ownership; storing null brings the neutral
    // configuration back.
    installedDiagConfig().store(config);
}

const DiagConfiguring &DiagConfiguring::current()
{
    // Static, so the returned reference stays valid after the call.
    static const NeutralDiagConfig neutral;
    const DiagConfiguring *config = installedDiagConfig().load();
    return config ? *config : neutral;
}

} // namespace tessel
