/*
 * Builds the hub's account addresses from the configured hub and product at the time of each call,
 * and opens the data section in the desktop's browser once the account gate admits it.
 */
#include "kits/account/KestranoAccountPages.h"

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoConfiguration.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace tessel {

QUrl KestranoAccountPages::accountURL()
{
    return QUrl(KestranoConfiguration::hub() + QStringLiteral("/account"));
}

QUrl KestranoAccountPages::yourDataURL()
{
    QUrl url(KestranoConfiguration::hub() + QStringLiteral("/account"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), KestranoConfiguration::product());
    url.setQuery(query);
    url.setFragment(QStringLiteral("data"));
    return url;
}

QUrl KestranoAccountPages::yourDataBrowserURL()
{
    QUrl url(KestranoConfiguration::hub() + QStringLiteral("/account"));
    url.setFragment(QStringLiteral("data"));
    return url;
}

bool KestranoAccountPages::openDownloadMyData()
{
    if (!KestranoAccountGate::admit([] { return QStringLiteral("download my data"); })) return false;
    return QDesktopServices::openUrl(yourDataBrowserURL());
}

} // namespace tessel
