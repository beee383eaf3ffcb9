#include "menubar/feed/AccountDoor.h"

#include "kits/account/KestranoPro.h"

namespace tessel::menubar::AccountDoor {

namespace {
bool &doorConfigured()
{
    static bool value = false;
    return value;
}
} // namespace

void configure()
{
    // The account kit signs in for this product and takes the browser's return on the URL scheme.
    KestranoPro::configure(QStringLiteral("tesselcal"), QStringLiteral("tesselcalendar"));
    KestranoPro::setBrowserReturnWired(true);
    doorConfigured() = true;
}

bool configured()
{
    return doorConfigured();
}

} // namespace tessel::menubar::AccountDoor
