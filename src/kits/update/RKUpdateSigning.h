#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace tessel {

// The update kit's signing rules. An archive is signed with Ed25519 over the 32 raw bytes of its
// SHA-256; the feed carries that signature in base64 and may name the key that made it. The key the
// kit trusts is built in (the build option TESSEL_UPDATE_PUBKEY, base64 of the 32-byte public key);
// a build without one has no updater. Tests trust a throwaway key of their own in process.
namespace RKUpdate {

// The trusted public key, 32 raw bytes; nothing when this build has none.
[[nodiscard]] std::optional<QByteArray> builtInPublicKey();
// "[RKUpdate] no update signing key in this build; updater disabled".
[[nodiscard]] QString noSigningKeyLine();
// What the person reads where a build without a key offers updates: the menu item and the Updates tab.
inline constexpr const char *noUpdaterTitle = "This build has no updater";
inline constexpr const char *noUpdaterText =
    "It was built without an update signing key, so it cannot check for, download or install updates. "
    "Install a signed release to get updates.";
inline constexpr const char *noUpdaterMenuTitle = "Check for Updates (not in this build)";
// The first 10 hexadecimal digits of the trusted key's SHA-256 (empty without a key).
[[nodiscard]] QString teamID();
// SHA-256 of `bytes`, raw.
[[nodiscard]] QByteArray sha256(const QByteArray &bytes);
// True when `signature` (raw, 64 bytes) is `key`'s (raw, 32 bytes) Ed25519 signature over `message`.
[[nodiscard]] bool verifyEd25519(const QByteArray &key, const QByteArray &message,
                                 const QByteArray &signature);
// Why signatures cannot be checked on this system (libcrypto could not be loaded); empty when they can.
[[nodiscard]] QString signingLibraryError();
// A base64 text decoded strictly; nothing when it is not base64 or not `size` bytes long.
[[nodiscard]] std::optional<QByteArray> strictBase64(const QString &text, qsizetype size);

// A new Ed25519 key pair, (private, public), 32 raw bytes each; nothing when it cannot be made.
[[nodiscard]] std::optional<std::pair<QByteArray, QByteArray>> makeKeyPair();
// `privateKey`'s (raw, 32 bytes) signature over `message`; empty when it cannot be made.
[[nodiscard]] QByteArray signEd25519(const QByteArray &privateKey, const QByteArray &message);
// The key trusted in place of the built-in one, if any.
[[nodiscard]] std::optional<QByteArray> trustedKeyOverride();

// For tests: trust this key (raw, 32 bytes) in place of the built-in one; nothing goes back.
void setTrustedKeyForTests(const std::optional<QByteArray> &key);

} // namespace RKUpdate

} // namespace tessel
