/*
 * Downloads an update archive into memory, proves it and leaves the unpacked app in a private
 * staging folder. The order carries the guarantee: the digest and the signature are checked on the
 * bytes in memory before they are written to staging, and the staged executable runs only after
 * that. Each failed step throws RKUpdateError through refuse(), so a returned URL means that all
 * of them passed. A refused update leaves its staging folder behind, and the next attempt at the
 * same version and build clears it.
 */
#include "kits/update/RKUpdateDownload.h"

#include "kits/update/RKUpdateError.h"
#include "kits/update/RKUpdateLog.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdateState.h"
#include "kits/update/RKUpdateTools.h"
#include "platform/AppBundle.h"
#include "platform/FileSave.h"
#include "platform/OnDemandLibrary.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <sys/stat.h>
#include <zlib.h>

namespace tessel::RKUpdate {

namespace {

// Five minutes, used as Qt's transfer timeout, which counts time without any bytes moving; a slow
// download that keeps moving is not cut off by it.
constexpr int downloadTimeoutMs = 300000;
constexpr int startCheckMs = 10000;
const char *const archiveName = "update.tar.gz";

// Being [[noreturn]], it lets callers dereference an optional right after `if (!value)
// refuse(...)`.
[[noreturn]] void refuse(const QString &message)
{
    throw RKUpdateError(message);
}

// A folder made with its parents and given mode 0700; throws when it cannot be made.
void makePrivateFolder(const QString &path)
{
    // mkpath also succeeds when the folder is already there, so the mode below is applied to an
    // existing folder as well. Parents made on the way keep their default mode.
    if (!QDir().mkpath(path)) refuse(QStringLiteral("could not create ") + path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
}

// True when an archive member's name stays inside the folder it is unpacked into.
bool staysInside(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) return false;
    // Whole path parts are compared, so "a/../b" is refused while "a..b/c" passes.
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part == QLatin1String("..")) return false;
    return true;
}

// True when `bytes` are one whole gzip stream (its end and checksum reached, then nothing but zero
// padding): a tar reader stops at its end marker and would take an archive cut off in its trailing padding
// for whole.
bool gzipIsWhole(const QByteArray &bytes)
{
    z_stream stream{};
    // 16 added to MAX_WBITS (15) makes 31, which tells zlib to accept a gzip wrapper only and to
    // check its trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    QByteArray sink(1 << 16, '\0');
    int rc = Z_OK;
    // The output is thrown away, so one 64 KiB buffer is reused for each round. Input that runs
    // out early ends the loop with Z_BUF_ERROR and damaged input with Z_DATA_ERROR; Z_STREAM_END
    // comes only once the checksum and length in the trailer have matched.
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(sink.data());
        stream.avail_out = uInt(sink.size());
        rc = inflate(&stream, Z_NO_FLUSH);
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) return false;
    // Some writers pad the stream to a whole block with zeros; anything else after it is refused.
    const QByteArrayView rest(reinterpret_cast<const char *>(stream.next_in), qsizetype(stream.avail_in));
    // An empty rest passes. A second gzip stream appended to the first is refused, since its
    // header does not begin with a zero byte.
    return std::all_of(rest.begin(), rest.end(), [](char c) { return c == 0; });
}

// The libarchive functions the unpacking needs, resolved from the library at its first use; each
// member carries the library function's own name and type.
#define TESSEL_UPDATE_ARCHIVE_FUNCTIONS(X)                                                                   \
    X(archive_read_new)                                                                                      \
    X(archive_read_free)                                                                                     \
    X(archive_write_disk_new)                                                                                \
    X(archive_write_free)                                                                                    \
    X(archive_read_support_filter_gzip)                                                                      \
    X(archive_read_support_format_tar)                                                                       \
    X(archive_write_disk_set_options)                                                                        \
    X(archive_read_open_filename)                                                                            \
    X(archive_read_next_header)                                                                              \
    X(archive_entry_pathname)                                                                                \
    X(archive_entry_filetype)                                                                                \
    X(archive_entry_set_pathname)                                                                            \
    X(archive_entry_hardlink)                                                                                \
    X(archive_entry_set_hardlink)                                                                            \
    X(archive_entry_perm)                                                                                    \
    X(archive_entry_set_perm)                                                                                \
    X(archive_entry_size)                                                                                    \
    X(archive_write_header)                                                                                  \
    X(archive_read_data_block)                                                                               \
    X(archive_write_data_block)                                                                              \
    X(archive_write_finish_entry)                                                                            \
    X(archive_write_close)

// Function pointers typed from the declarations in archive.h, so calls through the table are
// type-checked like direct ones. A name added to the list above is both declared here and resolved
// in updateArchive().
struct UpdateArchive
{
#define TESSEL_UPDATE_ARCHIVE_MEMBER(fn) decltype(&::fn) fn = nullptr;
    TESSEL_UPDATE_ARCHIVE_FUNCTIONS(TESSEL_UPDATE_ARCHIVE_MEMBER)
#undef TESSEL_UPDATE_ARCHIVE_MEMBER
    QString error;
};

// The caller must look at `error` before using any pointer. The table outlives the local
// OnDemandLibrary, so it relies on the library staying loaded after that object is gone.
UpdateArchive updateArchive()
{
    OnDemandLibrary library(OnDemandLibrary::Name::archive);
    UpdateArchive a;
#define TESSEL_UPDATE_ARCHIVE_RESOLVE(fn) a.fn = TESSEL_LIBRARY_FUNCTION(library, fn);
    TESSEL_UPDATE_ARCHIVE_FUNCTIONS(TESSEL_UPDATE_ARCHIVE_RESOLVE)
#undef TESSEL_UPDATE_ARCHIVE_RESOLVE
    a.error = library.error();
    return a;
}

// Unpacks the gzip tar at `archivePath` into `folder` with libarchive's safe extraction: no absolute
// names, no "..", nothing written through a link, only files, folders and links. False on any refusal.
bool unpackArchive(const UpdateArchive &a, const QString &archivePath, const QString &folder)
{
    // Both handles are freed through the resolved functions on every early return below;
    // unique_ptr does not call the deleter for a null handle.
    std::unique_ptr<archive, decltype(&::archive_read_free)> reader(a.archive_read_new(),
                                                                    a.archive_read_free);
    std::unique_ptr<archive, decltype(&::archive_write_free)> writer(a.archive_write_disk_new(),
                                                                     a.archive_write_free);
    if (!reader || !writer) return false;
    a.archive_read_support_filter_gzip(reader.get());
    a.archive_read_support_format_tar(reader.get());
    // ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS is not in this set because each name is made absolute
    // with `prefix` before it is written; staysInside() refuses absolute names beforehand.
    a.archive_write_disk_set_options(
        writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                          ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
    if (a.archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 1 << 16) !=
        ARCHIVE_OK)
        return false;
    // A member "App/bin/app" is written to folder + "/App/bin/app", whatever the working directory
    // of the process is.
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    bool any = false;
    for (;;) {
        archive_entry *entry = nullptr;
        const int next = a.archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF) break;
        // ARCHIVE_WARN counts as a refusal too: a header that was read only in part is not
        // unpacked.
        if (next != ARCHIVE_OK) return false;
        // A null pathname turns into an empty QString, which staysInside() refuses.
        const QString name = QString::fromUtf8(a.archive_entry_pathname(entry));
        const mode_t type = a.archive_entry_filetype(entry);
        if (!staysInside(name) || (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)) return false;
        a.archive_entry_set_pathname(entry, (prefix + QFile::encodeName(name)).constData());
        // A hard link names its target relative to the archive's root, so it needs the same check
        // and the same prefix as the member's name. Without the prefix it would be looked up from
        // the working directory.
        if (const char *link = a.archive_entry_hardlink(entry)) {
            if (!staysInside(QString::fromUtf8(link))) return false;
            a.archive_entry_set_hardlink(entry, (prefix + link).constData());
        }
        // Owner bits only for the person: the staging is theirs alone.
        a.archive_entry_set_perm(entry, a.archive_entry_perm(entry) & 0755);
        if (a.archive_write_header(writer.get(), entry) != ARCHIVE_OK) return false;
        // Folders, links and empty files carry no data to copy.
        if (a.archive_entry_size(entry) > 0) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                // The library lends a pointer into its own buffer, valid until the next read, so
                // each block is written before another is asked for. The offset keeps the gaps of
                // a sparse file in place.
                const int read = a.archive_read_data_block(reader.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF) break;
                if (read != ARCHIVE_OK) return false;
                if (a.archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) return false;
            }
        }
        if (a.archive_write_finish_entry(writer.get()) != ARCHIVE_OK) return false;
        any = true;
    }
    // An archive without members is a failure. Closing is checked as well because libarchive sets
    // the final modes and times of folders at that point.
    return any && a.archive_write_close(writer.get()) == ARCHIVE_OK;
}

// The signature check, right after the digest: the stated key (else the trusted one) must have made
// the signature, and a stated key must be the trusted one.
void checkSignature(const Appcast &entry, const QByteArray &digest)
{
    const QString invalid = QStringLiteral("code signature invalid");
    if (const QString why = signingLibraryError(); !why.isEmpty())
        refuse(QStringLiteral("cannot verify the update: ") + why);
    const std::optional<QByteArray> trusted = builtInPublicKey();
    if (!trusted) refuse(invalid);
    std::optional<QByteArray> key = trusted;
    // An Ed25519 key is 32 bytes and a signature 64; text that does not decode to that length ends
    // in the "invalid" refusal below.
    if (!entry.signingKey.isEmpty()) key = strictBase64(entry.signingKey, 32);
    const std::optional<QByteArray> signature = strictBase64(entry.signature, 64);
    if (!key || !signature || !verifyEd25519(*key, digest, *signature)) refuse(invalid);
    // Reached only with a signature that verifies, so this message means a valid signature by
    // another key. Without a stated key both sides are the same and the test cannot fail.
    if (*key != *trusted)
        refuse(QStringLiteral("wrong signer (TeamIdentifier != ") + teamID() + QLatin1Char(')'));
}

// The start check: the staged executable runs its login self-test with no display.
void checkStarts(const QString &bundle)
{
    const QString cannot = QStringLiteral("the new build does not start on this system; keeping this one");
    const QString exe = manifestValue(bundle, QStringLiteral("CFBundleExecutable"));
    const QString path = bundle + QStringLiteral("/bin/") + exe;
    // The name must survive safeFileName() unchanged, which keeps the path inside bin: "../app"
    // would become ".._app" and is refused.
    if (exe.isEmpty() || safeFileName(exe) != exe || !QFileInfo(path).isExecutable()) refuse(cannot);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const int status = runStatus(path, {QStringLiteral("--selftest-login-gate")}, startCheckMs, environment);
    // Both 0 and 1 pass, since the question is whether the build starts and not what the self-test
    // concludes. Any other status refuses the update.
    if (status != 0 && status != 1) refuse(cannot);
}

// The installed copy's manifest decides; the running app's own identifier stands in when the
// manifest gives none.
QString targetIdentifier()
{
    const QString id = manifestValue(targetPath(), QStringLiteral("CFBundleIdentifier"));
    return id.isEmpty() ? AppBundle::identifier() : id;
}

} // namespace

// Replaces each UTF-16 unit outside the plain ASCII set with "_", so no separator survives:
// "2.1/beta 3" becomes "2.1_beta_3". Different texts can give the same name.
QString safeFileName(const QString &text)
{
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                           c == QLatin1Char('_') || c == QLatin1Char('+') || c == QLatin1Char('-');
        name.append(plain ? c : QLatin1Char('_'));
    }
    // Dots are allowed, so the two names that mean a folder itself or its parent have to be caught
    // here.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("_");
    return name;
}

QString stagingRoot()
{
    return Paths::cacheDir() + QStringLiteral("/RKUpdate");
}

// The name is cleaned as a whole, so a slash in the version cannot add a folder level. Key "k",
// version "1.4 rc" and build 52 give "RKUpdate-k-1.4_rc-52".
QString stagingFolder(const QString &version, qint64 build)
{
    return stagingRoot() + QLatin1Char('/') +
           safeFileName(QStringLiteral("RKUpdate-") + appKey() + QLatin1Char('-') + version +
                        QLatin1Char('-') + QString::number(build));
}

QUrl downloadAndVerify(const Appcast &entry)
{
    // 1. A fresh, private staging folder.
    makePrivateFolder(stagingRoot());
    const QString staging = stagingFolder(entry.version, entry.build);
    // Leftovers of an earlier attempt would otherwise mix with the new files, and step 5 could
    // pick an old app folder.
    QDir(staging).removeRecursively();
    makePrivateFolder(staging);

    // 2. The archive.
    QNetworkRequest request(entry.url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(downloadTimeoutMs);
    const std::optional<QByteArray> bytes = syncFetch(request, archiveLimitBytes);
    if (!bytes || bytes->isEmpty()) refuse(QStringLiteral("download failed"));
    trace(QStringLiteral("downloaded ") + QString::number(bytes->size()) + QStringLiteral(" bytes from ") +
          entry.url.fileName());

    // 3. Its digest, then its signature.
    const QByteArray digest = sha256(*bytes);
    const QString hex = QString::fromLatin1(digest.toHex());
    // toHex() gives lowercase and the comparison is case-sensitive, so entry.sha256 has to be
    // lowercase by now. The message shows 12 of the 64 digits.
    if (hex != entry.sha256)
        refuse(QStringLiteral("sha256 mismatch (got ") + hex.left(12) + QStringLiteral("…, manifest ") +
               entry.sha256.left(12) + QStringLiteral("…)"));
    trace(QStringLiteral("sha256 matches the manifest"));
    // The signature covers the 32 raw digest bytes, not their hex text.
    checkSignature(entry, digest);

    // 4. Written and unpacked.
    const QString archivePath = staging + QLatin1Char('/') + QLatin1String(archiveName);
    if (const FileSave::Result written = FileSave::replace(archivePath, *bytes); !written.ok())
        refuse(QStringLiteral("could not write ") + archivePath + QStringLiteral(": ") + written.sentence);
    const UpdateArchive unpacker = updateArchive();
    if (!unpacker.error.isEmpty()) refuse(QStringLiteral("cannot unpack the update: ") + unpacker.error);
    // The whole-stream test comes first, so an archive that was cut off is refused before any
    // member is unpacked.
    if (!gzipIsWhole(*bytes) || !unpackArchive(unpacker, archivePath, staging))
        refuse(QStringLiteral("unzip failed"));
    trace(QStringLiteral("unzipped into ") + staging);

    // 5. The app folder at the top of the archive.
    QString bundle;
    const QStringList names =
        QDir(staging).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    // Names come sorted and the first folder with a manifest.json wins. The archive itself lies in
    // the same folder but is a file, so the listing leaves it out.
    for (const QString &name : names)
        if (QFileInfo(staging + QLatin1Char('/') + name + QStringLiteral("/manifest.json")).isFile()) {
            bundle = staging + QLatin1Char('/') + name;
            break;
        }
    if (bundle.isEmpty()) refuse(QStringLiteral("no .app in the archive"));

    // 6. It starts here, and it is this app.
    checkStarts(bundle);
    const QString staged = manifestValue(bundle, QStringLiteral("CFBundleIdentifier"));
    const QString target = targetIdentifier();
    // Two empty identifiers would compare equal, so each is tested for being empty first.
    if (staged.isEmpty() || target.isEmpty() || staged != target)
        refuse(QStringLiteral("different app in the feed (") +
               (staged.isEmpty() ? QStringLiteral("no id") : staged) + QStringLiteral(" is not ") +
               (target.isEmpty() ? QStringLiteral("this app") : target) +
               QStringLiteral("); keeping this one"));
    trace(QStringLiteral("verified (Ed25519 signature, TeamIdentifier ") + teamID() +
          QStringLiteral(", start check) and staged at ") + bundle);
    // The app still lies inside the staging folder, so it lasts only until that folder is next
    // cleared.
    return QUrl::fromLocalFile(bundle);
}

} // namespace tessel::RKUpdate
