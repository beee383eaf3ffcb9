/*
 * Keeps the product identifier, URL scheme and hub origin in one static struct, which the
 * functions here reach through proConfig(). Each value is optional, so unset stays distinct from
 * set to an empty text. No lock guards the struct, so a write must not overlap with a read on
 * another thread.
 */
#include "kits/account/KestranoConfiguration.h"

#include "kits/account/KestranoLog.h"
#include "platform/AppBundle.h"
#include "platform/ServiceEndpoints.h"

namespace tessel {

namespace {
struct ProConfig
{
    std::optional<QString> product;
    std::optional<QString> urlScheme;
    std::optional<QString> hub;
};

ProConfig &proConfig()
{
    static ProConfig config;
    return config;
}
} // namespace

void KestranoConfiguration::configure(const QString &product, const QString &urlScheme)
{
    proConfig().product = product;
    proConfig().urlScheme = urlScheme;
}

QString KestranoConfiguration::product()
{
    if (proConfig().product) return *proConfig().product;
    KestranoLog::write(QStringLiteral("KestranoAccount: product read before configure(). Call "
                                      "KestranoPro.configure(product:urlScheme:) at launch."));
    // The placeholder ends in the bundle identifier, or reads UNCONFIGURED-unknown when that is
    // empty.
    const QString id = AppBundle::identifier();
    return QStringLiteral("UNCONFIGURED-") + (id.isEmpty() ? QStringLiteral("unknown") : id);
}

void KestranoConfiguration::setProduct(const QString &product)
{
    proConfig().product = product;
}

QString KestranoConfiguration::urlScheme()
{
    if (proConfig().urlScheme) return *proConfig().urlScheme;
    KestranoLog::write(QStringLiteral("KestranoAccount: urlScheme read before configure()."));
    return QStringLiteral("unconfigured");
}

void KestranoConfiguration::setUrlScheme(const QString &scheme)
{
    proConfig().urlScheme = scheme;
}

bool KestranoConfiguration::isConfigured()
{
    // An empty text that was set counts as configured. Device-code sign-in refuses to start until
    // this is true.
    return proConfig().product.has_value() && proConfig().urlScheme.has_value();
}

QString KestranoConfiguration::hub()
{
    return proConfig().hub.value_or(ServiceEndpoints::hub());
}

void KestranoConfiguration::setHub(const QString &hub)
{
    // An empty text also counts as set and stops the fallback to ServiceEndpoints.
    proConfig().hub = hub;
}

std::optional<QString> KestranoConfiguration::configuredProduct()
{
    return proConfig().product;
}

std::optional<QString> KestranoConfiguration::configuredUrlScheme()
{
    return proConfig().urlScheme;
}

void KestranoConfiguration::restore(std::optional<QString> product, std::optional<QString> scheme)
{
    // An empty optional makes the value unset again, which the setters cannot do; the hub keeps
    // its value.
    proConfig().product = std::move(product);
    proConfig().urlScheme = std::move(scheme);
}

} // namespace tessel
