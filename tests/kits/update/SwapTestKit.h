/*
 * Makes what an update test installs from: an app folder on disk, the same kind of app as a gzip
 * tar in memory, and a throwaway key to sign that tar with. Members from appMembers go through
 * tarGz, and the resulting bytes go to TestSigner::sign, whose result belongs in a feed entry.
 * makeAppFolder writes the copy that is to be replaced, and both forms take their manifest from
 * manifestText. The build must define TESSEL_FAKE_APP and TESSEL_EXCHANGE_HELPER as string
 * literals holding paths.
 */
#pragma once

#include "kits/update/RKUpdateSigning.h"
#include "platform/AppBundle.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace tessel::test {

// One member of a test archive.
struct ArchiveMember
{
    enum class Kind { file, folder, link };
    QString name;
    QByteArray data; // a file's bytes, or a link's target
    Kind kind = Kind::file;
    // Permission bits only; the type comes from `kind`. Folders and programs must ask for 0755, as
    // 0644 has no execute bit and an unpacked folder without it can't be entered.
    int mode = 0644;
};

// A gzip tar of `members`, written by libarchive, so names a tar tool would refuse ("..", absolute
// names, links) can be put in.
inline QByteArray tarGz(const QList<ArchiveMember> &members)
{
    // Declared before the writer, so it is destroyed after it: the writer holds a pointer to these
    // bytes until it is freed.
    QByteArray out;
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    // Filter and format must be chosen before the archive is opened.
    archive_write_add_filter_gzip(writer.get());
    archive_write_set_format_pax_restricted(writer.get());
    // No zero padding after the compressed stream, as tar tools write it: half the bytes is half an archive.
    archive_write_set_bytes_in_last_block(writer.get(), 1);
    // The lambda captures nothing, so that it converts to the C callback type; `out` reaches it as
    // the client data pointer. Returning the full size tells libarchive that the whole block was
    // taken.
    archive_write_open(
        writer.get(), &out, nullptr,
        [](archive *, void *sink, const void *bytes, size_t size) -> la_ssize_t {
            static_cast<QByteArray *>(sink)->append(static_cast<const char *>(bytes), qsizetype(size));
            return la_ssize_t(size);
        },
        nullptr);
    for (const ArchiveMember &member : members) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.toUtf8().constData());
        archive_entry_set_perm(entry, member.mode);
        if (member.kind == ArchiveMember::Kind::folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
        } else if (member.kind == ArchiveMember::Kind::link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, member.data.constData());
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size goes into the tar header, which precedes the bytes, so it must be set
            // before the header is written. Links and folders are a header alone.
            archive_entry_set_size(entry, member.data.size());
        }
        archive_write_header(writer.get(), entry);
        if (member.kind == ArchiveMember::Kind::file)
            archive_write_data(writer.get(), member.data.constData(), size_t(member.data.size()));
        archive_entry_free(entry);
    }
    // Closing pushes the tar's end and the last compressed bytes into `out`. Left to the deleter,
    // that would happen only after the return value was made.
    archive_write_close(writer.get());
    return out;
}

// A file that can't be opened gives a null array and no error.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Version and build are both JSON strings here, while a feed entry carries its build as a number.
inline QByteArray manifestText(const QString &version, const QString &build,
                               const QString &identifier = AppBundle::identifier())
{
    return QJsonDocument(
               QJsonObject{{QStringLiteral("CFBundleShortVersionString"), version},
                           {QStringLiteral("CFBundleVersion"), build},
                           {QStringLiteral("CFBundleIdentifier"), identifier},
                           {QStringLiteral("CFBundleName"), QStringLiteral("Tessel Calendar")},
                           {QStringLiteral("CFBundleExecutable"), QStringLiteral("tessel-calendar")}})
        .toJson();
}

// The members of an app folder `top` whose executable is `executable`'s bytes (the fake app unless
// given).
inline QList<ArchiveMember> appMembers(const QString &top, const QString &version, const QString &build,
                                       const QString &identifier = AppBundle::identifier(),
                                       QByteArray executable = QByteArray())
{
    // Tests for null, not empty: a null array, which is also what readAll gives for an unopenable
    // file, selects the fake app, while QByteArray("") stays and makes a program of zero bytes.
    if (executable.isNull()) executable = readAll(QStringLiteral(TESSEL_FAKE_APP));
    // Each folder comes before its contents, so a reader that unpacks in order finds the parent
    // there. With top "tessel-calendar" and version "1.1", the last member is
    // "tessel-calendar/resources/notes.txt" holding "notes 1.1".
    return {{top, {}, ArchiveMember::Kind::folder, 0755},
            {top + QStringLiteral("/bin"), {}, ArchiveMember::Kind::folder, 0755},
            {top + QStringLiteral("/bin/tessel-calendar"), executable, ArchiveMember::Kind::file, 0755},
            {top + QStringLiteral("/bin/tessel-exchange"), readAll(QStringLiteral(TESSEL_EXCHANGE_HELPER)),
             ArchiveMember::Kind::file, 0755},
            {top + QStringLiteral("/manifest.json"), manifestText(version, build, identifier)},
            {top + QStringLiteral("/resources"), {}, ArchiveMember::Kind::folder, 0755},
            {top + QStringLiteral("/resources/notes.txt"), QByteArray("notes ") + version.toUtf8()}};
}

// Copies `program` to `path` and makes it executable.
inline bool copyExecutable(const QString &program, const QString &path)
{
    // QFile::copy refuses to overwrite, so an earlier file has to go first. Nothing being there is
    // fine, so the result is not looked at.
    QFile::remove(path);
    return QFile::copy(program, path) &&
           QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup |
                                           QFile::ExeOther);
}

// An app folder on disk at `folder`, its executable a copy of `program` (the fake app unless given),
// with the exchange helper beside it unless `exchangeHelper` says another (empty: none).
inline bool makeAppFolder(const QString &folder, const QString &version, const QString &build,
                          const QString &program = QStringLiteral(TESSEL_FAKE_APP),
                          const QString &exchangeHelper = QStringLiteral(TESSEL_EXCHANGE_HELPER))
{
    // mkpath also succeeds on folders that exist, so a second call on the same folder can give it
    // another version.
    if (!QDir().mkpath(folder + QStringLiteral("/bin")) ||
        !QDir().mkpath(folder + QStringLiteral("/resources")))
        return false;
    QFile manifest(folder + QStringLiteral("/manifest.json"));
    if (!manifest.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    manifest.write(manifestText(version, build));
    manifest.close();
    const QString helper = folder + QStringLiteral("/bin/tessel-exchange");
    // Removed even when no helper is wanted, so an empty `exchangeHelper` leaves a reused folder
    // without one.
    QFile::remove(helper);
    if (!exchangeHelper.isEmpty() && !copyExecutable(exchangeHelper, helper)) return false;
    return copyExecutable(program, folder + QStringLiteral("/bin/tessel-calendar"));
}

// A throwaway Ed25519 key pair made by the openssl tool for one test, trusted in process by `trust`.
class TestSigner
{
public:
    // Writes the private key as PEM, then has openssl print the public half as DER. If either step
    // fails there are not 32 bytes to keep, which ready() reports; check it before trusting or
    // signing.
    TestSigner()
    {
        m_keyPath = m_dir.filePath(QStringLiteral("key.pem"));
        QProcess::execute(QStringLiteral("openssl"),
                          {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                           QStringLiteral("-out"), m_keyPath});
        QProcess pub;
        pub.start(QStringLiteral("openssl"),
                  {QStringLiteral("pkey"), QStringLiteral("-in"), m_keyPath, QStringLiteral("-pubout"),
                   QStringLiteral("-outform"), QStringLiteral("DER")});
        pub.waitForFinished(tessel::test::mustComeMs);
        // An Ed25519 public key in DER is 44 bytes: a 12-byte header, then the raw 32-byte key, so
        // the last 32 are the key.
        m_public = pub.readAllStandardOutput().right(32);
    }
    [[nodiscard]] bool ready() const { return m_public.size() == 32; }
    [[nodiscard]] QByteArray publicKey() const { return m_public; }
    [[nodiscard]] QString publicKeyBase64() const { return QString::fromLatin1(m_public.toBase64()); }
    // Call it after making an UpdateWorld, whose constructor sets a trusted key of its own.
    void trust() const { RKUpdate::setTrustedKeyForTests(m_public); }

    // Base64 of the signature over the SHA-256 of `archive`.
    [[nodiscard]] QString sign(const QByteArray &archive) const
    {
        const QString digestPath = m_dir.filePath(QStringLiteral("digest.bin"));
        QFile digest(digestPath);
        if (!digest.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        digest.write(RKUpdate::sha256(archive));
        // Closing flushes the digest to disk before openssl, a separate process, reads it.
        digest.close();
        QProcess sign;
        sign.start(QStringLiteral("openssl"),
                   {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-inkey"), m_keyPath,
                    QStringLiteral("-rawin"), QStringLiteral("-in"), digestPath});
        sign.waitForFinished(tessel::test::mustComeMs);
        // A signature is 64 bytes, so 88 characters of Base64; if openssl fails, the string is
        // empty.
        return QString::fromLatin1(sign.readAllStandardOutput().toBase64());
    }

private:
    // Holds the private key and the digest file and deletes them with the signer, so sign() works
    // only while the signer lives.
    QTemporaryDir m_dir;
    QString m_keyPath;
    QByteArray m_public;
};

} // namespace tessel::test
