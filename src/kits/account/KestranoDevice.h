#pragma once

#include "platform/Defaults.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessel {

// Which computer an installation runs on, reported to the account service: a hashed hardware serial,
// the computer's name, model and system version and a device class. A report goes again only when the
// version, build, class or name changed or the last accepted one is a day old, unless forced.
namespace KestranoDevice {

enum class Kind { portableLight, portablePro, desktop, phone, tablet, tv, headset, pc, unknown };
[[nodiscard]] QString raw(Kind kind);
[[nodiscard]] std::optional<Kind> kindFromRaw(const QString &raw);

struct Identity
{
    QString deviceID; // 32 lower-case hex digits
    QString name;
    QString modelIdentifier;
    std::optional<QString> productName;
    QString osVersion; // major.minor.patch
    QString platform;
    Kind kind = Kind::unknown;

    [[nodiscard]] QString displayModel() const { return productName.value_or(modelIdentifier); }
    bool operator==(const Identity &) const = default;
};

struct Outcome
{
    enum class Type { sent, refused, failed, notSignedIn, notDue };
    Type type = Type::failed;
    QString deviceClass; // sent
    int status = 0;      // refused
    QString message;     // refused, failed
    bool operator==(const Outcome &) const = default;
};

inline constexpr const char *fallbackIDKey = "RKDeviceFallbackID";
inline constexpr const char *reportedKeyPrefix = "kestrano.device.reported.";

// Read once per process on first use; `read` reads afresh.
[[nodiscard]] const Identity &current();
[[nodiscard]] Identity read();
[[nodiscard]] Kind classify(const std::optional<QString> &productName, const QString &platform);
// A DMI text; absent when missing or a placeholder shared by many machines.
[[nodiscard]] std::optional<QString> dmiString(const QString &name);
[[nodiscard]] QString hash(const QString &text);
[[nodiscard]] QString fallbackID(Defaults &defaults = Defaults::standard());
// The "VERSION_ID" of an os-release text as three numbers ("12" → "12.0.0").
[[nodiscard]] QString osVersionFrom(const QString &versionID);
[[nodiscard]] QString installLocation(const QString &path, const QString &home);
[[nodiscard]] QJsonObject reportBody(const Identity &identity, const QString &productKey,
                                     const QString &bundleID, const std::optional<QString> &version,
                                     const std::optional<QString> &build, const QString &source,
                                     const QString &location);
// `done` runs on the main thread.
void reportThisApp(const QString &productKey, const QString &source, bool force, Defaults &defaults,
                   std::function<void(const Outcome &)> done);

} // namespace KestranoDevice

} // namespace tessel
