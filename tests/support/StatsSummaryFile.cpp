/*
 * Parses the statistics summary afresh on each call; content that is not a JSON object also gives
 * an empty one.
 */
#include "support/StatsSummaryFile.h"

#include "kits/diagnostics/Stats.h"

#include <QFile>
#include <QJsonDocument>

namespace tessel::test {

QJsonObject statsSummaryOnDisk()
{
    QFile file(Stats::path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace tessel::test
