/*
 * Passes log lines to the shared DiagLog and reads them back without their stamps.
 */
#include "kits/diagnostics/Diag.h"

#include "kits/diagnostics/DiagLog.h"

namespace tessel::Diag {

void note(const QString &line)
{
    DiagLog::shared().add(line);
}

QStringList lines()
{
    QStringList texts;
    for (const QString &stamped : DiagLog::shared().snapshot()) {
        // Cuts at the first double space, so later ones stay in the text.
        const qsizetype gap = stamped.indexOf(QLatin1String("  "));
        texts.append(gap < 0 ? stamped : stamped.mid(gap + 2));
    }
    return texts;
}

} // namespace tessel::Diag
