#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace tessel {

// What the diagnostics kit needs to know about the application that hosts it. The application gives
// one implementation at start-up (`install`); the kit reads nothing application-specific otherwise.
// Until one is installed, a neutral configuration stands in: the bundle identifier as the log
// subsystem, the display name as the title, no application key, no feature facts and no presenter.
class DiagConfiguring
{
public:
    virtual ~DiagConfiguring() = default;

    // The application key: the "X-App" header, the launch line and the bundle.
    [[nodiscard]] virtual QString app() const = 0;
    // The system-log subsystem; the network watch is named after it too.
    [[nodiscard]] virtual QString subsystem() const = 0;
    // The product title that heads the plain-text bundle.
    [[nodiscard]] virtual QString title() const = 0;
    // The feature facts put into every bundle; may be called on any thread.
    [[nodiscard]] virtual QVariantMap featureState() const = 0;
    // Shows the outcome of a manual send: a code, or none when it failed. Main thread.
    virtual void present(const std::optional<QString> &code) const = 0;

    // The configuration must outlive every use (a function-local static of the application).
    static void install(const DiagConfiguring *config);
    [[nodiscard]] static const DiagConfiguring &current();
};

} // namespace tessel
