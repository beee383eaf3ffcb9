#include "menubar/feed/AccountDoor.h"

namespace tessel::menubar::AccountDoor {

namespace {
bool &doorConfigured()
{
    static bool value = false;
    return value;
}
} // namespace

void configure() { doorConfigured() = true; }
bool configured() { return doorConfigured(); }

} // namespace tessel::menubar::AccountDoor
