#pragma once

#include "kits/update/RKUpdateFeed.h"

#include <QString>
#include <QUrl>

namespace tessel {

// From a feed entry to a verified, staged app folder. `downloadAndVerify` fetches the archive (a gzip
// tar holding one app folder), checks its SHA-256 against the feed and its Ed25519 signature against
// the trusted key, unpacks it into a private staging folder, checks that the folder holds this app
// and that its executable starts on this system, and gives the staged folder. Each refusal throws
// an `RKUpdateError` with its message. Blocking; never on the main thread.
namespace RKUpdate {

[[nodiscard]] QUrl downloadAndVerify(const Appcast &entry);

// The private staging root, Paths::cacheDir() + "/RKUpdate" (mode 0700, made on use).
[[nodiscard]] QString stagingRoot();
// The staging folder of one version and build, inside the root whatever the version says.
[[nodiscard]] QString stagingFolder(const QString &version, qint64 build);
// A file name built from `text`: characters outside [A-Za-z0-9._+-] become "_", and "." or ".."
// becomes "_".
[[nodiscard]] QString safeFileName(const QString &text);

} // namespace RKUpdate

} // namespace tessel
