#pragma once

#include "platform/Defaults.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessel {

// Which computer an installation runs on, reported to the account service: a hashed hardware serial,
// the computer's name, model and system version and a device class. A report goes again only when the
// version, build, class or name changed or the last accepted one is a day old, unless forced.
namespace KestranoDevice {

enum class Kind { portableLight, portablePro, desktop, phone, tablet, tv, headset, pc, unknown };
// Every kind in declaration order.
[[nodiscard]] QList<Kind> allKinds();
[[nodiscard]] bool isPortable(Kind kind);
[[nodiscard]] bool isDesktop(Kind kind);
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

    [[nodiscard]] static Outcome sent(const QString &deviceClass) { return {Type::sent, deviceClass, 0, {}}; }
    [[nodiscard]] static Outcome refused(int status, const QString &message)
    {
        return {Type::refused, {}, status, message};
    }
    [[nodiscard]] static Outcome failed(const QString &message) { return {Type::failed, {}, 0, message}; }
    [[nodiscard]] static Outcome of(Type type) { return {type, {}, 0, {}}; }
    bool operator==(const Outcome &) const = default;
};

inline constexpr const char *fallbackIDKey = "RKDeviceFallbackID";
inline constexpr const char *reportedKeyPrefix = "kestrano.device.reported.";
// How an installation was obtained, unless the caller says otherwise: this system ships archives.
inline constexpr const char *defaultSource = "archive";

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
// Sends the install report when it is due (or `force`): this copy's version, build, bundle identifier and
// where its app folder lies. `done` runs on the main thread.
void reportThisApp(const QString &productKey, const QString &source, bool force, Defaults &defaults,
                   std::function<void(const Outcome &)> done);
// The same from the default source, when due, in the standard defaults.
void reportThisApp(const QString &productKey, std::function<void(const Outcome &)> done);

} // namespace KestranoDevice

} // namespace tessel
