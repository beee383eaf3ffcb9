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
    // The chords the global grab takes, named as the settings page names them.
    for (const auto &[value, label] : choices())
        if (value == choice && value != QLatin1String("off")) return label;
    return {};
}

} // namespace tessel::menubar::TesselQuickEntryModel
