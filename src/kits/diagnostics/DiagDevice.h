#pragma once

#include <QString>
#include <QVariantMap>

#include <chrono>

namespace tessel {

// Identity of the hardware, the system and this installation, for diagnostics bundles. The hardware
// texts are read once per process; the system version and the hardware facts at each read, but for
// the one asked of the system bus (low power), which is asked once, on a worker of its own, and kept: a
// bus that does not answer holds up that worker alone, and a reader waits for it a short while at
// most. The worker stops as the application object goes (Qt's bus connections end with it), waiting a
// short while for a question on its way. Any thread.
namespace DiagDevice {
// /sys/class/dmi/id/product_name, "?" when it cannot be read.
[[nodiscard]] QString modelID();
// The kernel's machine name (uname), "?" when it cannot be read.
[[nodiscard]] QString machineID();
[[nodiscard]] QString productID();
// A random upper-case UUID kept under "diag_install_id"; fixed for the life of the process.
[[nodiscard]] QString installID();
// The processor's name: the first "model name" of /proc/cpuinfo; empty when there is none.
[[nodiscard]] QString chip();
[[nodiscard]] QString chipFromCpuinfo(const QByteArray &cpuinfo);
// "cpu_count", "active_cpu_count", "ram_gb", "low_power_mode".
[[nodiscard]] QVariantMap hardware();
// The physical memory in whole GiB.
[[nodiscard]] qint64 ramGb();
// How long the first reader of the low-power fact waits for the worker's answer before it takes
// "not low power"; later readers take the kept answer, or that, at once.
inline constexpr int lowPowerWaitMs = 1500;
// Starts asking the system bus for the power profile on the worker; once per process, while the
// application object exists (without one the fact is "not low power" at once).
void gatherInBackground();
// How long the quit waits for a question to the system bus on its way (2 s); a test that holds the bus
// and lets it go once the quit waits sets its own before the first question (a busy machine may spend
// 2 s before the test gets there). Zero or less brings back 2 s.
void setQuitWaitForTests(std::chrono::milliseconds wait);
// The kept answer (gathered on first use if nobody started it); false when the bus gave none.
[[nodiscard]] bool lowPowerMode();
[[nodiscard]] QString osName();
[[nodiscard]] QString osVersion();
// The wire word for the platform and the device type: "linux".
[[nodiscard]] QString platform();
[[nodiscard]] QString kind();

// The folder of the DMI texts ("/sys/class/dmi/id"); tests set their own, an empty text restores it.
[[nodiscard]] QString dmiFolder();
void setDmiFolder(const QString &folder);
// First line of a file, trimmed; "?" when it is missing, unreadable or empty.
[[nodiscard]] QString firstLineOf(const QString &path);
// Physical memory in bytes to whole GiB, halves up.
[[nodiscard]] qint64 ramGigabytes(qint64 bytes);
// The power-profiles daemon's active profile means low power only when it is "power-saver".
[[nodiscard]] bool lowPowerFromProfile(const QString &profile);
// Reads the active profile over the system bus, at once, on the calling thread (waiting as long as the
// connection to the bus takes); empty when the daemon does not answer.
[[nodiscard]] QString activePowerProfile();
} // namespace DiagDevice

// Performance facts, read fresh at each call. Any thread.
namespace DiagPerf {
// No Linux counterpart of a thermal state: always "?".
[[nodiscard]] QString thermal();
// The process's resident memory (VmRSS) in MB, -1 when it cannot be read.
[[nodiscard]] qint64 memoryMB();
// Free space for the user on the home folder's volume in MB, -1 when it cannot be read.
[[nodiscard]] qint64 diskFreeMB();
// VmRSS of a /proc/<pid>/status text in MB, -1 when absent.
[[nodiscard]] qint64 residentMBFromStatus(const QByteArray &status);
} // namespace DiagPerf

} // namespace tessel
