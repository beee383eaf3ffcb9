#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkRequest;
class QSslCertificate;

namespace tessel {

// The update feed and the versions it is compared with. The feed is one JSON object at
// `feedBase` + "/" + `appKey` + "/appcast.json"; `fetchAppcast` reads it into an `Appcast`. The
// version of the running copy comes from its app folder's manifest.json, read once; `diskVersion`
// reads that file again, which is how the kit sees a build swapped in behind the running process.
//
// The fetches block their calling thread (the check's worker or the headless update, never the main
// thread) for at most the request's time-out plus 2 s; the requests themselves run on the kit's
// network thread ("rk.update.net"), which lives for the process.
namespace RKUpdate {

// One feed entry.
struct Appcast
{
    QString version;
    qint64 build = 0;
    QUrl url;
    QString sha256; // lower case, 64 characters
    // Base64 of the Ed25519 signature over the archive's 32-byte SHA-256, and the key it names (base64
    // of the 32-byte public key); both empty when the feed gives none.
    QString signature;
    QString signingKey;
    std::optional<QString> minGlibc;
    std::optional<QString> notes;
    std::optional<QUrl> notesURL;
    bool critical = false;
    std::optional<QDateTime> published;
    bool operator==(const Appcast &) const = default;
};

struct VersionPair
{
    QString version;
    qint64 build = 0;
    bool operator==(const VersionPair &) const = default;
};

enum class VersionOrder { ascending, same, descending };

inline constexpr int feedTimeoutMs = 20000;

// The feed entry, or nothing when the feed was not fetched or not readable.
[[nodiscard]] std::optional<Appcast> fetchAppcast();
// The reading rules of the feed, on bytes already fetched.
[[nodiscard]] std::optional<Appcast> parseAppcast(const QByteArray &bytes);
// The most a feed answer or an update archive may hold; a longer one is cut off as failed.
inline constexpr qint64 feedLimitBytes = 4 * 1024 * 1024;
inline constexpr qint64 archiveLimitBytes = 512LL * 1024 * 1024;

// GETs the request, waiting at most its transfer time-out (at least 1 s) plus 2 s; the bytes of a 200
// answer (or of a file) of at most `limit` bytes, else nothing. A request still running then is
// canceled and its answer dropped; one that sends more than `limit` is aborted as it passes it.
[[nodiscard]] std::optional<QByteArray> syncFetch(const QNetworkRequest &request, qint64 limit);

[[nodiscard]] VersionOrder compareVersions(const QString &a, const QString &b);
// True when the C library is at least `version` (major, minor and patch compared).
[[nodiscard]] bool osAtLeast(const QString &version);
// The same comparison against a given library version, for tests.
[[nodiscard]] bool versionAtLeast(const QString &have, const QString &version);
// Whether `entry` is newer than `pair`: the version decides first, then the build.
[[nodiscard]] bool isNewer(const Appcast &entry, const VersionPair &pair);

// The target's version pair ("0", 0 when its manifest cannot be read).
[[nodiscard]] VersionPair currentVersion();
// "v1.4.2 (57)".
[[nodiscard]] QString currentVersionString();
// The target's manifest read afresh; nothing when missing or without a version.
[[nodiscard]] std::optional<VersionPair> diskVersion();
// The target's manifest as the running copy first read it (empty when unreadable).
[[nodiscard]] QJsonObject targetManifest();

// For tests: certificates trusted beside the system's for the kit's https requests (the fake
// server's own, made at test time). Never read from the environment.
void setTrustedCertificatesForTests(const QList<QSslCertificate> &certificates);
// For tests: forget the manifests read so far.
void forgetManifestsForTests();

} // namespace RKUpdate

} // namespace tessel
