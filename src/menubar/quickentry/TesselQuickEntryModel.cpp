/*
 * Holds the open counter and the added flag that link the quick-entry controller with its content,
 * and the table of shortcut names and labels.
 */
#include "menubar/quickentry/TesselQuickEntryModel.h"

namespace tessel::menubar {

TesselQuickEntryModel &TesselQuickEntryModel::shared()
{
    static TesselQuickEntryModel model;
    return model;
}

const QList<QPair<QString, QString>> &TesselQuickEntryModel::choices()
{
    static const QList<QPair<QString, QString>> list{
        {QStringLiteral("ctrl-opt-space"), QStringLiteral("Ctrl+Alt+Space")},
        {QStringLiteral("ctrl-opt-cmd-space"), QStringLiteral("Ctrl+Alt+Shift+Space")},
        {QStringLiteral("opt-cmd-n"), QStringLiteral("Ctrl+Alt+N")},
        {QStringLiteral("off"), QStringLiteral("Off")},
    };
    return list;
}

QString TesselQuickEntryModel::symbols(const QString &choice)
{
    // "off" has a label in the table but no keys, so it ends as empty text like an unknown choice.
    for (const auto &[value, label] : choices())
        if (value == choice && value != QLatin1String("off")) return label;
    return {};
}

bool TesselQuickEntryModel::unavailable(const QString &status)
{
    return status.startsWith(QLatin1String("unavailable"));
}

void TesselQuickEntryModel::setOpens(int opens)
{
    if (m_opens == opens) return;
    m_opens = opens;
    emit opensChanged();
}

void TesselQuickEntryModel::setAdded(bool added)
{
    if (m_added == added) return;
    m_added = added;
    emit addedChanged();
}

void TesselQuickEntryModel::willOpen()
{
    // The counter changes on each opening, so opensChanged fires each time. The flag is cleared
    // afterwards: slots of opensChanged still see the previous opening's value.
    setOpens(m_opens + 1);
    setAdded(false);
}

} // namespace tessel::menubar
