#include "menubar/settings/SettingsSaveNotice.h"

#include "calendar/shell/Notice.h"
#include "platform/Defaults.h"

namespace tessel::menubar {

void SettingsSaveNotice::install()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    // A write may fail on the thread that made it; the notice is told on its own thread.
    QObject::connect(&Defaults::standard(), &Defaults::writeFailed, &calendar::Notice::shared(),
                     [](const QString &sentence) { calendar::Notice::shared().show(sentence, {}); });
}

} // namespace tessel::menubar
