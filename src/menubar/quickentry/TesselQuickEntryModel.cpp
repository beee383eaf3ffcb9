#include "menubar/quickentry/TesselQuickEntryModel.h"

namespace tessel::menubar::TesselQuickEntryModel {

const QList<QPair<QString, QString>> &choices()
{
    static const QList<QPair<QString, QString>> list{
        {QStringLiteral("ctrl-opt-space"), QStringLiteral("Ctrl+Alt+Space")},
        {QStringLiteral("ctrl-opt-cmd-space"), QStringLiteral("Ctrl+Alt+Shift+Space")},
        {QStringLiteral("opt-cmd-n"), QStringLiteral("Ctrl+Alt+N")},
        {QStringLiteral("off"), QStringLiteral("Off")},
    };
    return list;
}

QString symbols(const QString &choice)
{
    if (choice == QLatin1String("ctrl-opt-space")) return QStringLiteral("Ctrl+Alt+Space");
    if (choice == QLatin1String("ctrl-opt-cmd-space")) return QStringLiteral("Ctrl+Alt+Super+Space");
    if (choice == QLatin1String("opt-cmd-n")) return QStringLiteral("Alt+Super+N");
    return {};
}

} // namespace tessel::menubar::TesselQuickEntryModel
