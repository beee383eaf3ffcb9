#pragma once

#include <QJsonObject>
#include <QString>

namespace tessel::FailureRecords {

// The device facts an upload of the failure records carries, worked out at each use through the
// diagnostics kit's readers. Any thread.
namespace Device {
// The OS line: the system's name and version.
[[nodiscard]] QString os();
// The hardware's model name, "?" when it cannot be read.
[[nodiscard]] QString model();
// "linux".
[[nodiscard]] QString platform();
// "ram_gb", and "chip" and "model" when something of them survives their filters.
[[nodiscard]] QJsonObject hardware();
// Letters, numbers and " .()+_-", the first 40.
[[nodiscard]] QString chipText(const QString &chip);
// Letters, numbers and ",._-", the first 40.
[[nodiscard]] QString modelText(const QString &model);
} // namespace Device

} // namespace tessel::FailureRecords
