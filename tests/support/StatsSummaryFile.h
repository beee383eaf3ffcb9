#pragma once

// Reading back the usage statistics' summary file as the kit last wrote it.

#include <QJsonObject>

namespace tessel::test {

// The summary at Stats::path(), empty when the file is missing or unreadable.
QJsonObject statsSummaryOnDisk();

} // namespace tessel::test
