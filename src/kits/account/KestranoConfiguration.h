#pragma once

#include <QString>

#include <optional>

namespace tessel {

// What the application tells the account kit at launch: its product identifier, its URL scheme and
// the hub's origin. Process-wide values set once at start-up on the main thread (tests set and
// restore them); reading before `configure` writes a line and answers a placeholder.
class KestranoConfiguration
{
public:
    static void configure(const QString &product, const QString &urlScheme);
    [[nodiscard]] static QString product();
    static void setProduct(const QString &product);
    [[nodiscard]] static QString urlScheme();
    static void setUrlScheme(const QString &scheme);
    [[nodiscard]] static bool isConfigured();
    // No trailing slash; ServiceEndpoints::hub() until set.
    [[nodiscard]] static QString hub();
    static void setHub(const QString &hub);

    // The raw values, with no line when unset.
    [[nodiscard]] static std::optional<QString> configuredProduct();
    [[nodiscard]] static std::optional<QString> configuredUrlScheme();
    static void restore(std::optional<QString> product, std::optional<QString> scheme);
};

} // namespace tessel
