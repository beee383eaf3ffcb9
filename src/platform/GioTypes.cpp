// GIO's headers use `signals` as a name, which Qt defines as a keyword: they come first, alone.
#if TESSEL_HAVE_GIO
#include <gio/gio.h>
#endif

#include "platform/GioTypes.h"

namespace tessel::GioTypes {

void registerShared()
{
#if TESSEL_HAVE_GIO
    // The proxy type brings the D-Bus interface and both initable interfaces with it; the connection
    // type is the one the secret service and the network monitor both reach first.
    g_type_ensure(G_TYPE_DBUS_CONNECTION);
    g_type_ensure(G_TYPE_DBUS_PROXY);
#endif
}

} // namespace tessel::GioTypes
