#include "kits/account/KestranoPro.h"

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoLog.h"
#include "kits/account/KestranoProState.h"
#include "kits/diagnostics/Diag.h"
#include "platform/AppBundle.h"
#include "platform/Defaults.h"
#include "platform/Keychain.h"
#include "platform/ServiceEndpoints.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QStringDecoder>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <atomic>

namespace tessel {

KestranoAccountEvents &KestranoAccountEvents::shared()
{
    static KestranoAccountEvents *events = [] {
        auto *created = new KestranoAccountEvents;
        if (QCoreApplication *app = QCoreApplication::instance()) created->moveToThread(app->thread());
        return created;
    }();
    return *events;
}

namespace KestranoPro {

namespace {
struct ProConfig
{
    std::optional<QString> product;
    std::optional<QString> urlScheme;
    std::optional<QString> hub;
};

ProConfig &proConfig()
{
    static ProConfig config;
    return config;
}

QMutex &proClockMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<QDateTime()> &proClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// Says once per process that the session cannot outlive the process.
void proNoteKeychainBackendOnce()
{
    static std::atomic<bool> noted{false};
    if (noted.exchange(true)) return;
    if (!Keychain::persistent())
        Diag::note(QStringLiteral("account: no secret service is running, so the sign-in lives in memory "
                                  "until the app quits"));
}
} // namespace

// ---- Configuration

void configure(const QString &product, const QString &urlScheme)
{
    proConfig().product = product;
    proConfig().urlScheme = urlScheme;
    detail::onMain([] { keyringLaunchCheck(); });
}

QString product()
{
    if (proConfig().product) return *proConfig().product;
    KestranoLog::write(QStringLiteral("KestranoAccount: product read before configure(). Call "
                                      "KestranoPro.configure(product:urlScheme:) at launch."));
    const QString id = AppBundle::identifier();
    return QStringLiteral("UNCONFIGURED-") + (id.isEmpty() ? QStringLiteral("unknown") : id);
}

void setProduct(const QString &product)
{
    proConfig().product = product;
}

QString urlScheme()
{
    if (proConfig().urlScheme) return *proConfig().urlScheme;
    KestranoLog::write(QStringLiteral("KestranoAccount: urlScheme read before configure()."));
    return QStringLiteral("unconfigured");
}

void setUrlScheme(const QString &scheme)
{
    proConfig().urlScheme = scheme;
}
bool isConfigured()
{
    return proConfig().product.has_value() && proConfig().urlScheme.has_value();
}
std::optional<QString> configuredProduct()
{
    return proConfig().product;
}
std::optional<QString> configuredUrlScheme()
{
    return proConfig().urlScheme;
}

void restoreConfiguration(std::optional<QString> product, std::optional<QString> scheme)
{
    proConfig().product = std::move(product);
    proConfig().urlScheme = std::move(scheme);
}

QString hub()
{
    return proConfig().hub.value_or(ServiceEndpoints::hub());
}
void setHub(const QString &hub)
{
    proConfig().hub = hub;
}

// ---- Clock

void setClockForTests(std::function<QDateTime()> clock)
{
    QMutexLocker lock(&proClockMutex());
    proClock() = std::move(clock);
}

QDateTime now()
{
    std::function<QDateTime()> clock;
    {
        QMutexLocker lock(&proClockMutex());
        clock = proClock();
    }
    return clock ? clock() : QDateTime::currentDateTimeUtc();
}

// ---- Session store

QString service()
{
    const QString id = AppBundle::identifier();
    return (id.isEmpty() ? QStringLiteral("com.kestrano.app") : id) + QStringLiteral(".account");
}

std::optional<QString> token()
{
    const std::optional<QString> stored = detail::kcLoad(QStringLiteral("token"));
    if (!stored) return std::nullopt;
    const std::optional<QDateTime> expires = expiry(*stored);
    if (!expires) return stored;
    if (now().msecsTo(*expires) > 60 * 1000) return stored;
    return std::nullopt;
}

QString email()
{
    return detail::kcLoad(QStringLiteral("email")).value_or(QString());
}
std::optional<QString> syncToken()
{
    return detail::kcLoad(QStringLiteral("sync"));
}
bool signedIn()
{
    return token().has_value();
}

QString signedInLine()
{
    if (!KestranoAccountGate::admit([] { return QStringLiteral("signedInLine"); }))
        return QString::fromLatin1(notSignedInLine);
    if (!token()) return QString::fromLatin1(notSignedInLine);
    const QString address = email();
    if (!address.isEmpty())
        return QStringLiteral("Signed into your Kestrano account with ") + address + QLatin1Char('.');
    return QStringLiteral("Signed into your Kestrano account.");
}

std::optional<QString> absentKeychainProbeForSelfTest()
{
    return detail::kcRead(QStringLiteral("app.kestrano.gate-selftest-") +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                          QStringLiteral("control"));
}

quint64 beginAuthAttempt()
{
    QMutexLocker lock(&detail::renewLock());
    return ++detail::ledger();
}

quint64 ledgerCurrent()
{
    QMutexLocker lock(&detail::renewLock());
    return detail::ledger();
}

bool storeSignIn(const QJsonObject &reply, std::optional<quint64> attempt)
{
    auto text = [&reply](const char *key) {
        const QJsonValue value = reply.value(QLatin1String(key));
        return value.isString() ? value.toString() : QString();
    };
    {
        QMutexLocker lock(&detail::renewLock());
        if (attempt && *attempt != detail::ledger()) return false;
        detail::kcSave(QStringLiteral("token"), text("account_token"));
        detail::kcSave(QStringLiteral("email"), text("email"));
        detail::kcSave(QStringLiteral("sync"), text("sync_token"));
        const QString keyring = text("keyring_token");
        if (!keyring.isEmpty()) keyringSave(keyring);
        Defaults::standard().remove(QString::fromLatin1(declinedDefaultsKey));
        ++detail::ledger();
    }
    detail::publishSignedInAddress();
    detail::postAccountDidChange();
    return true;
}

void signOut()
{
    if (!KestranoAccountGate::admit([] { return QStringLiteral("sign out"); })) return;
    {
        QMutexLocker lock(&detail::renewLock());
        detail::kcSave(QStringLiteral("token"), QString());
        detail::kcSave(QStringLiteral("email"), QString());
        detail::kcSave(QStringLiteral("sync"), QString());
        ++detail::ledger();
        Defaults::standard().setValue(QString::fromLatin1(declinedDefaultsKey), true);
    }
    detail::publishSignedInAddress();
    detail::postAccountDidChange();
}

// ---- Account pages

QUrl accountURL()
{
    return QUrl(hub() + QStringLiteral("/account"));
}

QUrl yourDataURL()
{
    QUrl url(hub() + QStringLiteral("/account"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), product());
    url.setQuery(query);
    url.setFragment(QStringLiteral("data"));
    return url;
}

QUrl yourDataBrowserURL()
{
    QUrl url(hub() + QStringLiteral("/account"));
    url.setFragment(QStringLiteral("data"));
    return url;
}

bool openDownloadMyData()
{
    if (!KestranoAccountGate::admit([] { return QStringLiteral("download my data"); })) return false;
    return QDesktopServices::openUrl(yourDataBrowserURL());
}

// ---- Sign-in method memory

std::optional<KestranoSignInMethod> lastSignInMethod()
{
    const std::optional<QString> raw =
        Defaults::standard().stringValue(QString::fromLatin1(lastSignInMethodKey));
    if (!raw) return std::nullopt;
    return KestranoSignInMethods::fromRawValue(*raw);
}

void setLastSignInMethod(std::optional<KestranoSignInMethod> method)
{
    if (method)
        Defaults::standard().setValue(QString::fromLatin1(lastSignInMethodKey),
                                      KestranoSignInMethods::rawValue(*method));
    else
        Defaults::standard().remove(QString::fromLatin1(lastSignInMethodKey));
}

// ---- Internals

namespace detail {

QMutex &renewLock()
{
    static QMutex mutex;
    return mutex;
}

quint64 &ledger()
{
    static quint64 current = 0;
    return current;
}

QMutex &wiredLock()
{
    static QMutex mutex;
    return mutex;
}

std::optional<QString> kcRead(const QString &service, const QString &account)
{
    KestranoAccountGate::noteKeychainCall();
    proNoteKeychainBackendOnce();
    const KeychainResult result = Keychain::read({service, account, std::nullopt});
    if (!result.ok() || result.data.isEmpty()) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(result.data);
    if (decoder.hasError() || text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<QString> kcLoad(const QString &account)
{
    if (!KestranoAccountGate::admit([account] { return QStringLiteral("keychain read of ") + account; }))
        return std::nullopt;
    return kcRead(service(), account);
}

void kcSave(const QString &account, const QString &value)
{
    if (!KestranoAccountGate::admit([account] { return QStringLiteral("keychain write of ") + account; }))
        return;
    KestranoAccountGate::noteKeychainCall();
    proNoteKeychainBackendOnce();
    const KeychainItem item{service(), account, std::nullopt};
    (void)Keychain::remove(item);
    if (value.isEmpty()) return;
    const KeychainResult added = Keychain::add(item, value.toUtf8());
    if (!added.ok())
        KestranoLog::write(
            QStringLiteral("Kestrano account keychain write failed: OSStatus %1").arg(added.status));
}

void publishSignedInAddress()
{
    if (!KestranoAccountGate::isOpen()) return;
    const QString address = kcLoad(QStringLiteral("email")).value_or(QString());
    const QString key = QString::fromLatin1(emailDefaultsKey);
    Defaults &defaults = Defaults::standard();
    if (!address.isEmpty()) {
        if (defaults.stringValue(key) != address) defaults.setValue(key, address);
    } else if (defaults.contains(key)) {
        defaults.remove(key);
    }
}

void postAccountDidChange()
{
    onMain([] { emit KestranoAccountEvents::shared().accountDidChange(); });
}

void onMain(std::function<void()> work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

QNetworkRequest hubRequest(const QString &path)
{
    QNetworkRequest request(QUrl(hub() + path));
    return request;
}

namespace {
QNetworkAccessManager &proNetwork()
{
    // Created and used on the main thread only.
    static QNetworkAccessManager *manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

void proSendOnMain(QNetworkRequest request, const QByteArray &verb, const QByteArray &body,
                   const HttpOptions &options, std::function<void(const HttpAnswer &)> done)
{
    request.setTransferTimeout(options.timeoutMs);
    if (options.noRedirects)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (options.ephemeral) {
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    QNetworkReply *reply = proNetwork().sendCustomRequest(request, verb, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        HttpAnswer answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            answer.status = status.toInt();
            answer.body = reply->readAll();
            answer.location = reply->rawHeader("Location");
        } else {
            answer.transportError = true;
            answer.errorText = reply->errorString();
        }
        reply->deleteLater();
        done(answer);
    });
}
} // namespace

void send(const QNetworkRequest &request, const QByteArray &verb, const QByteArray &body,
          const HttpOptions &options, std::function<void(const HttpAnswer &)> done)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) {
        proSendOnMain(request, verb, body, options, std::move(done));
        return;
    }
    onMain([request, verb, body, options, done = std::move(done)]() mutable {
        proSendOnMain(request, verb, body, options, std::move(done));
    });
}

} // namespace detail

} // namespace KestranoPro

} // namespace tessel
