#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tessel {

// A diagnostics bundle: one JSON document (schema 2) describing this installation at the moment of
// sending: versions, device and hardware, network type, memory and disk, the whole diagnostics log,
// the last error, a prior crash and the application's feature facts, every text redacted. Built fresh
// for each send on the calling thread; nothing is kept. Also the plain-text form of the same facts.
namespace DiagBundle {

struct Inputs
{
    QString reason;
    std::optional<QString> error;
    std::optional<QString> crash;
    QStringList log;
    QVariantMap featureState;
};

// The reason plus what the diagnostics centre, the log and the configuration hold now.
[[nodiscard]] Inputs current(const QString &reason);

[[nodiscard]] QByteArray json(const Inputs &inputs);
[[nodiscard]] QByteArray json(const QString &reason);
[[nodiscard]] QString text(const Inputs &inputs);
[[nodiscard]] QString text(const QString &reason);

// "v<short version> (<build>)", "?" for a missing value.
[[nodiscard]] QString appVersionLabel();
[[nodiscard]] QString appVersion();
[[nodiscard]] QString appBuild();
// True when every value in the tree can be written as JSON (texts, flags, integers, finite numbers,
// lists and maps of them).
[[nodiscard]] bool encodable(const QVariant &value);

inline constexpr int maxError = 2000;
inline constexpr int maxCrash = 40000;

} // namespace DiagBundle

// The kit's sentences for people.
namespace DiagText {
inline constexpr const char *supportCodeHint =
    "Read this code to support, and we\u2019ll pull up this exact report.";
inline constexpr const char *includes =
    "Includes the app and system versions, network type, recent log and last error. No personal files.";
inline constexpr const char *sendFailed = "Send failed. Check your connection and try again.";
} // namespace DiagText

} // namespace tessel
