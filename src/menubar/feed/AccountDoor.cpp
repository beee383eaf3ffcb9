#include "menubar/feed/AccountDoor.h"

#include "calendar/alerts/HandledSync.h"
#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoPro.h"
#include "kits/account/KestranoSchemeReturn.h"
#include "menubar/feed/SessionVault.h"

namespace tessel::menubar::AccountDoor {

void configure()
{
    // The account kit signs in for this product and takes the browser's return on the URL scheme.
    KestranoPro::configure(QString::fromLatin1(product), QString::fromLatin1(scheme));
    KestranoPro::setBrowserReturnWired(true);
}

void open(bool demo)
{
    // The calendar window's own session, minted from the same keyring, stays shut with them.
    calendar::HandledSync::shut = demo;
    if (demo) return;
    KestranoAccountGate::openForTheRunningApp();
    SessionVault::allowed = true;
    // Whether the desktop hands the scheme's return back here, asked now so a sign-in starts at once.
    KestranoSchemeReturn::ask({});
}

QStringList selftest(bool forceFail)
{
    configure();
    QStringList problems;
    if (!KestranoPro::isConfigured()) problems << QStringLiteral("the account kit is not configured");
    const QString expected = forceFail ? QStringLiteral("decoy") : QString::fromLatin1(product);
    if (KestranoPro::product() != expected)
        problems << QStringLiteral("product key is ") + KestranoPro::product() +
                        QStringLiteral(", the hub row is tesselcal");
    if (KestranoPro::urlScheme() + QStringLiteral("://auth") != QLatin1String(hubCallback))
        problems << QStringLiteral("callback ") + KestranoPro::urlScheme() +
                        QStringLiteral("://auth is not the hub's ") + QLatin1String(hubCallback);
    problems << KestranoPro::macOneClickProblems(QString::fromLatin1(scheme));
    return problems;
}

} // namespace tessel::menubar::AccountDoor
