/*
 * Downloads the update feed, turns its JSON into an entry and decides whether that entry is newer
 * than the installed copy. fetchAppcast builds the address, sends the request through syncFetch
 * and gives the bytes to parseAppcast; isNewer then weighs the entry against a version pair taken
 * from the target folder's manifest.json. syncFetch blocks its caller on a semaphore while one
 * process-wide network thread does the work, and a shared box carries the answer across. Manifest
 * reads go through a cache keyed by folder, except in diskVersion, which must notice a replaced
 * build. The certificate list, the manifest cache and each box have their own mutex.
 */
#include "kits/update/RKUpdateFeed.h"

#include "engine/IsoDate.h"
#include "kits/update/RKUpdateLog.h"
#include "kits/update/RKUpdateState.h"
#include "platform/AppBundle.h"
#include "platform/BoundedBody.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>

#include <gnu/libc-version.h>
#include <memory>

namespace tessel::RKUpdate {

namespace {

// Floor for a request's own time-out, so a request with none set still gets a wait; also the
// longest the shutdown routine waits for the network thread.
constexpr int minimumWaitMs = 1000;
constexpr int graceMs = 2000;
// A SHA-256 digest is 32 bytes, written as two hex digits each.
constexpr qsizetype digestLength = 64;

// Shared between the waiting thread and the network completion: a completion that arrives after
// the wait gave up finds `closed` set and stores nothing.
struct FetchBox
{
    // Guards the data, both flags and the reply pointer; the semaphore needs no lock.
    QMutex lock;
    std::optional<QByteArray> data;
    bool exceeded = false;
    bool closed = false;
    // Clears itself when the reply is deleted, so a late cancel finds null instead of a dangling
    // pointer.
    QPointer<QNetworkReply> reply;
    // Starts at zero and is released once, by the finished handler.
    QSemaphore done;
};

// The kit's network thread with its one network manager.
struct FeedNetwork
{
    QThread *thread = nullptr;
    // Lives on `thread`, so calls posted to it run there; it is also the parent of the manager.
    QObject *context = nullptr;
    QNetworkAccessManager *manager = nullptr; // made and used on `thread`
};

FeedNetwork &feedNetwork()
{
    // The static's initializer runs once even when several threads ask first, so there is a single
    // network thread.
    static FeedNetwork *network = [] {
        auto *made = new FeedNetwork;
        made->thread = new QThread;
        made->thread->setObjectName(QStringLiteral("rk.update.net"));
        made->context = new QObject;
        made->context->moveToThread(made->thread);
        made->thread->start();
        // Lives for the process; stopped cleanly when the application object goes.
        qAddPostRoutine([] {
            // Runs while the application object is being destroyed: ends the thread's event loop,
            // then waits at most a second for it.
            FeedNetwork &net = feedNetwork();
            net.thread->quit();
            net.thread->wait(minimumWaitMs);
        });
        return made;
    }();
    return *network;
}

struct TrustedCertificates
{
    QMutex lock;
    QList<QSslCertificate> list;
};

TrustedCertificates &trustedCertificates()
{
    static TrustedCertificates trusted;
    return trusted;
}

struct ManifestCache
{
    QMutex lock;
    // A failed read is stored as an empty optional, so a missing manifest stays missing for this
    // process until the cache is cleared.
    QHash<QString, std::optional<QJsonObject>> read;
};

ManifestCache &manifestCache()
{
    static ManifestCache cache;
    return cache;
}

std::optional<QJsonObject> readManifestFile(const QString &folder)
{
    QFile file(folder + QStringLiteral("/manifest.json"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

std::optional<QJsonObject> cachedManifest(const QString &folder)
{
    // Held across the file read as well, so two threads asking at once share one first reading.
    // The result is returned as a copy.
    QMutexLocker lock(&manifestCache().lock);
    auto found = manifestCache().read.find(folder);
    if (found == manifestCache().read.end())
        found = manifestCache().read.insert(folder, readManifestFile(folder));
    return *found;
}

std::optional<qint64> strictInteger(const QString &text)
{
    // The whole text must be a number: "57" gives 57, while "57b", an empty text or a value too
    // large for 64 bits gives nothing.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QList<qint64> versionPieces(const QString &version)
{
    QList<qint64> pieces;
    // Empty pieces vanish and unreadable ones count as 0: "1..2" becomes 1, 2 and "1.4b.2" becomes
    // 1, 0, 2.
    for (const QString &piece : version.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        pieces.append(strictInteger(piece).value_or(0));
    return pieces;
}

std::optional<QUrl> httpsUrl(const QJsonValue &value)
{
    if (!value.isString()) return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https")) return std::nullopt;
    return url;
}

qint64 feedBuild(const QJsonValue &value)
{
    // The build may be a JSON number or a string: 57 and "57" both give 57. A fraction such as
    // 57.5 does not survive the round trip through an integer and gives 0, as does any other type.
    if (value.isDouble()) {
        const double number = value.toDouble();
        const auto whole = qint64(number);
        return double(whole) == number ? whole : 0;
    }
    if (value.isString()) return strictInteger(value.toString()).value_or(0);
    return 0;
}

} // namespace

std::optional<Appcast> parseAppcast(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const std::optional<QUrl> url = httpsUrl(object.value(QStringLiteral("url")));
    const QJsonValue sha = object.value(QStringLiteral("sha256"));
    // Version, https address and digest are required, and lacking one rejects the whole entry. The
    // fields read further down are optional and fall back to their defaults.
    if (!version.isString() || !url || !sha.isString()) return std::nullopt;
    const QString digest = sha.toString().toLower();
    if (digest.size() != digestLength) return std::nullopt;

    Appcast entry;
    entry.version = version.toString();
    entry.build = feedBuild(object.value(QStringLiteral("build")));
    entry.url = *url;
    entry.sha256 = digest;
    if (const QJsonValue signature = object.value(QStringLiteral("signature")); signature.isString())
        entry.signature = signature.toString();
    if (const QJsonValue key = object.value(QStringLiteral("signing_key")); key.isString())
        entry.signingKey = key.toString();
    if (const QJsonValue min = object.value(QStringLiteral("min_glibc")); min.isString())
        entry.minGlibc = min.toString();
    // Empty notes are stored as no notes, so callers have one case to test.
    if (const QJsonValue notes = object.value(QStringLiteral("notes"));
        notes.isString() && !notes.toString().isEmpty())
        entry.notes = notes.toString();
    entry.notesURL = httpsUrl(object.value(QStringLiteral("notes_url")));
    // Only a JSON true counts; the string "true" or the number 1 reads as false.
    entry.critical = object.value(QStringLiteral("critical")).toBool(false);
    // An internet date-time carries its time and zone; a bare date is no publication time.
    if (const QJsonValue date = object.value(QStringLiteral("pubdate"));
        date.isString() && date.toString().size() > 10)
        entry.published = IsoDate::parseDate(date.toString());
    return entry;
}

std::optional<Appcast> fetchAppcast()
{
    const QUrl url(feedBase() + QLatin1Char('/') + appKey() + QStringLiteral("/appcast.json"),
                   QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    QNetworkRequest request(url);
    // Bypasses any cached copy, and the next line keeps this answer out of the cache, so each
    // check sees the feed as it is now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Not enforced by the network manager here: syncFetch reads it to work out its own wait.
    request.setTransferTimeout(feedTimeoutMs);
    const std::optional<QByteArray> bytes = syncFetch(request, feedLimitBytes);
    if (!bytes) return std::nullopt;
    return parseAppcast(*bytes);
}

std::optional<QByteArray> syncFetch(const QNetworkRequest &request, qint64 limit)
{
    // For the feed this is max(20000, 1000) + 2000 = 22000 ms; a request with no time-out gets
    // 3000 ms.
    const int waitMs = std::max(request.transferTimeout(), minimumWaitMs) + graceMs;
    // Shared ownership, because the network thread may still use the box after this function has
    // given up and returned.
    auto box = std::make_shared<FetchBox>();
    QNetworkRequest sent = request;
    // The wait below is the one bound: the manager must not end the request first.
    sent.setTransferTimeout(0);
    QList<QSslCertificate> extra;
    {
        QMutexLocker lock(&trustedCertificates().lock);
        // Copied under the lock, so the request is set up without holding it.
        extra = trustedCertificates().list;
    }
    if (!extra.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Adds to the default authorities rather than replacing them.
        tls.addCaCertificates(extra);
        sent.setSslConfiguration(tls);
    }
    FeedNetwork &network = feedNetwork();
    // Posted to the network thread. The caller must be on another thread: on that one, the wait
    // below would block the event loop that has to deliver the answer.
    QMetaObject::invokeMethod(network.context, [box, sent, limit, &network] {
        // Created on first use, inside the posted call, because a network manager must be used on
        // the thread it belongs to.
        if (!network.manager) network.manager = new QNetworkAccessManager(network.context);
        QNetworkReply *reply = network.manager->get(sent);
        {
            QMutexLocker lock(&box->lock);
            box->reply = reply;
        }
        // Read as it arrives, and never more than the limit: an endless answer ends as a failed one.
        BoundedBody *body = BoundedBody::attach(reply, limit);
        QObject::connect(reply, &QNetworkReply::finished, reply, [box, reply, body] {
            std::optional<QByteArray> kept;
            const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // Tested first, so a body cut off at the limit is dropped even when the status was
            // 200.
            if (body->exceeded())
                kept.reset();
            else if (code.isValid() && code.toInt() == 200)
                kept = body->take();
            else if (reply->url().isLocalFile() && reply->error() == QNetworkReply::NoError)
                kept = body->take();
            {
                QMutexLocker lock(&box->lock);
                box->exceeded = body->exceeded();
                if (!box->closed) box->data = kept;
            }
            // Released only after the result is stored, so a woken waiter finds it complete.
            box->done.release();
            // Deferred, because this handler is still running on the reply's own signal.
            reply->deleteLater();
        });
    });

    const bool answered = box->done.tryAcquire(1, waitMs);
    QMutexLocker lock(&box->lock);
    // Set under the lock. An answer stored just after the time-out but before this point is
    // ignored, since `answered` is already false.
    box->closed = true;
    if (answered) {
        if (box->exceeded)
            trace(QStringLiteral("refused ") + sent.url().fileName() +
                  QStringLiteral(": the answer is longer than ") + QString::number(limit / (1024 * 1024)) +
                  QStringLiteral(" MB"));
        return box->data;
    }
    // The abort makes the finished handler run, and that takes this same lock.
    lock.unlock();
    // A reply may only be aborted on its own thread, hence a second posted call; if it has
    // finished and been deleted meanwhile, there is nothing to abort.
    QMetaObject::invokeMethod(network.context, [box] {
        if (box->reply) box->reply->abort();
    });
    const QString name = sent.url().fileName();
    trace(QStringLiteral("gave up on ") + (name.isEmpty() ? QStringLiteral("a request") : name) +
          QStringLiteral(" after ") + QString::number(waitMs / 1000) +
          QStringLiteral(" s; the request was canceled"));
    return std::nullopt;
}

VersionOrder compareVersions(const QString &a, const QString &b)
{
    const QList<qint64> left = versionPieces(a);
    const QList<qint64> right = versionPieces(b);
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Missing pieces count as 0, so "1.4" equals "1.4.0". Pieces compare as numbers, which
        // puts "1.4.10" above "1.4.9".
        const qint64 x = i < left.size() ? left[i] : 0;
        const qint64 y = i < right.size() ? right[i] : 0;
        if (x < y) return VersionOrder::ascending;
        if (x > y) return VersionOrder::descending;
    }
    return VersionOrder::same;
}

bool versionAtLeast(const QString &have, const QString &version)
{
    QList<qint64> want = versionPieces(version);
    QList<qint64> got = versionPieces(have);
    // Both lists are padded or cut to three pieces: "2.35" becomes 2, 35, 0 and a fourth piece is
    // ignored. Having "2.39" when "2.35.1" is wanted is settled by 39 > 35.
    want.resize(3, 0);
    got.resize(3, 0);
    for (int i = 0; i < 3; ++i)
        if (got[i] != want[i]) return got[i] > want[i];
    return true;
}

bool osAtLeast(const QString &version)
{
    // Asks the library loaded at run time, not the one the program was built against.
    return versionAtLeast(QString::fromLatin1(gnu_get_libc_version()), version);
}

bool isNewer(const Appcast &entry, const VersionPair &pair)
{
    const VersionOrder order = compareVersions(entry.version, pair.version);
    // Against 1.4.2 (57), an entry 1.4.2 (58) is newer, while 1.4.1 (90) is not, because the build
    // only breaks a tie.
    return order == VersionOrder::descending || (order == VersionOrder::same && entry.build > pair.build);
}

QJsonObject targetManifest()
{
    return cachedManifest(targetPath()).value_or(QJsonObject());
}

VersionPair currentVersion()
{
    const std::optional<QString> configured = targetBundlePath();
    const std::optional<QJsonObject> manifest = cachedManifest(targetPath());
    if (!manifest) {
        SystemLog::write(QStringLiteral("[RKUpdate] target bundle unreadable at ") +
                         configured.value_or(QStringLiteral("?")));
        // The lowest pair, so any offered version with a piece above zero counts as newer.
        return {QStringLiteral("0"), 0};
    }
    VersionPair pair;
    const QJsonValue version = manifest->value(QStringLiteral("CFBundleShortVersionString"));
    pair.version = version.isString() ? version.toString() : QStringLiteral("0");
    const QJsonValue build = manifest->value(QStringLiteral("CFBundleVersion"));
    // Only a string is read here; a build written as a JSON number takes the warning path and
    // compares as 0.
    const std::optional<qint64> number = build.isString() ? strictInteger(build.toString()) : std::nullopt;
    if (number) {
        pair.build = *number;
    } else {
        trace(QStringLiteral("warning: CFBundleVersion is '") +
              (build.isString() ? build.toString() : QString()) +
              QStringLiteral("' (not an integer); comparing as build 0"));
    }
    return pair;
}

QString currentVersionString()
{
    // A copy whose app folder holds no manifest to read (one run from its build folder) shows the
    // version it was built as, not the "0" the update check compares with.
    const VersionPair pair =
        cachedManifest(targetPath())
            ? currentVersion()
            : VersionPair{AppBundle::shortVersion(), strictInteger(AppBundle::buildNumber()).value_or(0)};
    return QStringLiteral("v") + pair.version + QStringLiteral(" (") + QString::number(pair.build) +
           QLatin1Char(')');
}

std::optional<VersionPair> diskVersion()
{
    // Goes round the cache on purpose: the cached manifest would keep describing the build this
    // process first saw.
    const std::optional<QJsonObject> manifest = readManifestFile(targetPath());
    if (!manifest) return std::nullopt;
    const QJsonValue version = manifest->value(QStringLiteral("CFBundleShortVersionString"));
    if (!version.isString()) return std::nullopt;
    const QJsonValue build = manifest->value(QStringLiteral("CFBundleVersion"));
    return VersionPair{version.toString(),
                       build.isString() ? strictInteger(build.toString()).value_or(0) : qint64(0)};
}

void setTrustedCertificatesForTests(const QList<QSslCertificate> &certificates)
{
    {
        QMutexLocker lock(&trustedCertificates().lock);
        // Replaces the earlier list, so an empty one restores the default trust.
        trustedCertificates().list = certificates;
    }
    // A kept connection was judged under the old trust: the next request makes a new one.
    FeedNetwork &network = feedNetwork();
    // Blocks until the network thread has dropped its connections, so the next request cannot
    // reuse one. Calling this from that thread would deadlock.
    QMetaObject::invokeMethod(
        network.context,
        [&network] {
            if (!network.manager) return;
            network.manager->clearAccessCache();
            network.manager->clearConnectionCache();
        },
        Qt::BlockingQueuedConnection);
}

void forgetManifestsForTests()
{
    QMutexLocker lock(&manifestCache().lock);
    manifestCache().read.clear();
}

} // namespace tessel::RKUpdate
