#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace tessel::test {

// Something at a file's name that a launch cannot open as that file, or must not use as it (a file that
// has another name too): what the claim's tests put where the claim's file goes, and what they look at
// afterwards. Root opens any file whatever its mode, so a
// file's mode only stops a test run as root without the superuser's overrides (NoFileOverride).
class UnopenableEntry
{
public:
    enum Kind {
        emptyFolder,
        folderWithAFile,      // the file in it must be kept
        linkToAFile,          // to a file in another folder, which must stay as it is
        ownFileWithoutAccess, // mode 0000
        anotherUsersFile,     // mode 0000 and owned by "nobody": only the superuser can make it
        socket,               // a bound socket's name, which nobody opens
        secondNameOfAFile,    // a hard link to a file in another folder, which must stay as it is
    };
    static QList<Kind> kinds();
    static QString name(Kind kind);

    UnopenableEntry(Kind kind, const QString &path);
    UnopenableEntry(const UnopenableEntry &) = delete;
    UnopenableEntry &operator=(const UnopenableEntry &) = delete;

    // Why it could not be made (by this user, say); empty when it stands at the path.
    [[nodiscard]] const QString &problem() const { return m_problem; }
    // Once a launch has put it right: empty when the path holds a file (not a link) of this user with
    // mode 0600 and what had to be kept is kept (the linked file as it was and not at the path, the
    // folder's file beside it, the own file in its place); else what is wrong.
    [[nodiscard]] QString afterwards() const;
    // Once a launch has refused to touch it: empty when it stands at the path as it was made.
    [[nodiscard]] QString untouched() const;

private:
    // What a file holds; empty when it cannot be read.
    static QByteArray read(const QString &path);
    // Whether the file the link pointed to is as it was made.
    [[nodiscard]] bool linkedFileKept() const;
    Kind m_kind;
    QString m_path;
    QString m_problem;
    QTemporaryDir m_elsewhere; // the folder the link points into
    ino_t m_inode = 0;         // the own file's, or the file's with a second name
    mode_t m_targetMode = 0;   // the linked file's
};

} // namespace tessel::test
