#include "menubar/quickentry/TesselQuickEntryModel.h"

namespace tessel::menubar::TesselQuickEntryModel {

QString symbols(const QString &choice)
{
    if (choice == QLatin1String("ctrl-opt-space")) return QStringLiteral("⌃⌥Space");
    if (choice == QLatin1String("ctrl-opt-cmd-space")) return QStringLiteral("⌃⌥⌘Space");
    if (choice == QLatin1String("opt-cmd-n")) return QStringLiteral("⌥⌘N");
    return {};
}

} // namespace tessel::menubar::TesselQuickEntryModel
