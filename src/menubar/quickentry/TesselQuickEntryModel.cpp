#include "menubar/quickentry/TesselQuickEntryModel.h"

namespace tessel::menubar::TesselQuickEntryModel {

QString symbols(const QString &choice)
{
    if (choice == QLatin1String("ctrl-opt-space")) return QStringLiteral("Ctrl+Alt+Space");
    if (choice == QLatin1String("ctrl-opt-cmd-space")) return QStringLiteral("Ctrl+Alt+Super+Space");
    if (choice == QLatin1String("opt-cmd-n")) return QStringLiteral("Alt+Super+N");
    return {};
}

} // namespace tessel::menubar::TesselQuickEntryModel
