#pragma once

#include <QString>
#include <QStringList>

namespace tessel {

// What this copy of the program knows about itself: the bundle keys built in, and where it runs from.
// An app folder is one self-contained folder holding bin/tessel-calendar, resources/ and
// manifest.json; a build folder has no manifest beside the binary.
namespace AppBundle {
[[nodiscard]] QString shortVersion();
[[nodiscard]] QString buildNumber();
[[nodiscard]] QString identifier();
[[nodiscard]] QString executableName();
[[nodiscard]] QString displayName();
// "1.0.0 (1)".
[[nodiscard]] QString versionLabel();

// The running binary's path, symbolic links resolved.
[[nodiscard]] QString executablePath();
// The app folder the binary runs from (the folder above bin/ that holds manifest.json), or the
// binary's own folder when it runs from a build folder.
[[nodiscard]] QString runningPath();
// The app folder holding `path` (a binary or anything inside the folder), or empty when none.
[[nodiscard]] QString appFolderOf(const QString &path);
// The folders an installed app folder lies directly in: /opt and the account's ~/.local/opt, as
// spelled (Linux paths are case-sensitive, so they are compared exactly).
[[nodiscard]] QStringList roots(const QString &home);
// The manifest keys of the app folder at `folder` as a flat JSON text.
[[nodiscard]] QByteArray manifestJson();
} // namespace AppBundle

} // namespace tessel
