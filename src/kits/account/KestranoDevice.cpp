/*
 * Gathers what identifies this computer and posts it to the hub as an install report. read()
 * builds the identity from DMI texts, os-release and fallbacks, current() keeps one such reading
 * for the process, and reportBody() turns it into JSON. reportThisApp() needs a signed-in session.
 * It skips the request while a matching record under a day old lies in the defaults, and it writes
 * that record only after the hub answers 200.
 */
#include "kits/account/KestranoDevice.h"

#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoJson.h"
#include "kits/account/KestranoKeyringHandoff.h"
#include "kits/account/KestranoSessionStore.h"
#include "kits/diagnostics/DiagDevice.h"
#include "platform/AppBundle.h"
#include "platform/Clock.h"
#include "platform/TextCut.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

namespace tessel {

namespace KestranoDevice {

namespace {
// Stands in the declaration order of Kind: raw() indexes the list with the enum value and
// kindFromRaw() casts the index back. A new kind must take the same position in both, or the texts
// shift.
const QStringList deviceKindRaws{
    QStringLiteral("portable-light"), QStringLiteral("portable-pro"), QStringLiteral("desktop"),
    QStringLiteral("phone"),          QStringLiteral("tablet"),       QStringLiteral("tv"),
    QStringLiteral("headset"),        QStringLiteral("pc"),           QStringLiteral("unknown")};

// Demanding the separator keeps longer words out: with " (" after it, "MacBook Air (" matches the
// word "MacBook Air" but "MacBook Airs" does not.
bool deviceIsOrStarts(const QString &name, const QString &word, const QString &after)
{
    return name == word || name.startsWith(word + after);
}

QString deviceOsVersionID()
{
    QFile file(QStringLiteral("/etc/os-release"));
    // An unreadable file, like one without the line, gives an empty text, which osVersionFrom()
    // turns into 0.0.0.
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith("VERSION_ID=")) continue;
        // Skips the 11 characters of VERSION_ID= and the white space around the value.
        QString value = QString::fromUtf8(line.mid(11)).trimmed();
        // The value may be quoted in os-release: "24.04" in quotes becomes 24.04. The length test
        // keeps a lone quote character from being cut as a pair.
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}
} // namespace

QList<Kind> allKinds()
{
    QList<Kind> kinds;
    // The casts rely on the enum values running from 0 without gaps.
    for (int i = 0; i < deviceKindRaws.size(); ++i)
        kinds << Kind(i);
    return kinds;
}

bool isPortable(Kind kind)
{
    return kind == Kind::portableLight || kind == Kind::portablePro;
}

bool isDesktop(Kind kind)
{
    return kind == Kind::desktop;
}

QString raw(Kind kind)
{
    return deviceKindRaws.at(int(kind));
}

std::optional<Kind> kindFromRaw(const QString &text)
{
    // The match is exact and case-sensitive. The text "unknown" gives Kind::unknown, while an
    // unlisted text gives no kind at all.
    const auto index = deviceKindRaws.indexOf(text);
    if (index < 0) return std::nullopt;
    return Kind(index);
}

Kind classify(const std::optional<QString> &productName, const QString &platform)
{
    QString name = productName.value_or(QString());
    while (!name.isEmpty() && (name.front() == QLatin1Char(' ') || name.front() == QLatin1Char('\t')))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QLatin1Char('\t')))
        name.chop(1);
    const QString paren = QStringLiteral(" (");
    // A recognised product name decides before the platform is looked at.
    if (deviceIsOrStarts(name, QStringLiteral("MacBook Air"), paren)) return Kind::portableLight;
    if (deviceIsOrStarts(name, QStringLiteral("MacBook Pro"), paren)) return Kind::portablePro;
    if (deviceIsOrStarts(name, QStringLiteral("MacBook"), paren)) return Kind::portablePro;
    for (const char *desk : {"Mac Studio", "Mac mini", "Mac Pro", "iMac"})
        if (deviceIsOrStarts(name, QString::fromLatin1(desk), QStringLiteral(" "))) return Kind::desktop;
    // read() passes "linux", which none of these tests match, so its result then rests on the name
    // prefixes below and otherwise ends as unknown.
    if (platform == QLatin1String("ios")) return Kind::phone;
    if (platform == QLatin1String("ipados")) return Kind::tablet;
    if (platform == QLatin1String("tvos")) return Kind::tv;
    if (platform == QLatin1String("visionos")) return Kind::headset;
    if (platform == QLatin1String("windows")) return Kind::pc;
    // No separator is asked for here, so a name such as iPhone14,2 counts as a phone too.
    if (name.startsWith(QLatin1String("iPhone"))) return Kind::phone;
    if (name.startsWith(QLatin1String("iPad"))) return Kind::tablet;
    return Kind::unknown;
}

std::optional<QString> dmiString(const QString &name)
{
    const QString value = DiagDevice::firstLineOf(DiagDevice::dmiFolder() + QLatin1Char('/') + name);
    static const QStringList placeholders{QStringLiteral("?"),
                                          QStringLiteral("To Be Filled By O.E.M."),
                                          QStringLiteral("Default string"),
                                          QStringLiteral("Not Specified"),
                                          QStringLiteral("None"),
                                          QStringLiteral("System Serial Number")};
    // The whole text is compared, in any letter case. A placeholder let through as a serial would
    // give unrelated computers the same device ID.
    if (placeholders.contains(value, Qt::CaseInsensitive)) return std::nullopt;
    // Catches blank identifiers made only of zeros, hyphens and spaces, such as 0000-0000.
    static const QRegularExpression zeros(QStringLiteral("^[0\\-\\s]+$"));
    if (zeros.match(value).hasMatch()) return std::nullopt;
    return value;
}

QString hash(const QString &text)
{
    // Keeps the first 32 of the 64 hex digits of a SHA-256, so the report carries 128 bits of the
    // digest and not the serial itself.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString fallbackID(Defaults &defaults)
{
    const QString key = QString::fromLatin1(fallbackIDKey);
    const QString stored = defaults.stringValue(key).value_or(QString());
    // A stored id is reused so that the device ID stays the same from one run to the next; an
    // empty stored text counts as none.
    if (!stored.isEmpty()) return stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.setValue(key, made);
    return made;
}

QString osVersionFrom(const QString &versionID)
{
    QStringList parts = versionID.split(QLatin1Char('.'));
    QStringList numbers;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Missing or non-numeric parts become 0, and parts after the third are dropped. "24.04"
        // gives 24.4.0, since the number loses its leading zero, and "rolling" gives 0.0.0.
        const int value = i < parts.size() ? parts[i].toInt(&ok) : 0;
        numbers << QString::number(ok ? value : 0);
    }
    return numbers.join(QLatin1Char('.'));
}

Identity read()
{
    Identity identity;
    identity.osVersion = osVersionFrom(deviceOsVersionID());
    // Sources are tried in a fixed order: product serial, product UUID, machine-id, then the id
    // kept in the defaults. The first usable one becomes the device ID, so changing the order
    // would make a known computer appear as a new one.
    QString serial = dmiString(QStringLiteral("product_serial"))
                         .value_or(dmiString(QStringLiteral("product_uuid")).value_or(QString()));
    if (serial.isEmpty()) {
        const QString machine = DiagDevice::firstLineOf(QStringLiteral("/etc/machine-id"));
        // A "?" stands for no value here, as it does in dmiString(). Hashing it would give the
        // computers without a machine-id one shared ID.
        if (machine != QLatin1String("?")) serial = machine;
    }
    if (serial.isEmpty()) serial = fallbackID();
    identity.productName = dmiString(QStringLiteral("product_family"));
    identity.deviceID = hash(serial);
    identity.name = KestranoKeyringHandoff::deviceLabel();
    identity.modelIdentifier = dmiString(QStringLiteral("product_name")).value_or(QStringLiteral("computer"));
    identity.platform = QStringLiteral("linux");
    // Needs the product name and platform set above.
    identity.kind = classify(identity.productName, identity.platform);
    return identity;
}

const Identity &current()
{
    // The language makes this first call thread-safe. A computer renamed while the process runs is
    // reported under its new name only after a restart.
    static const Identity identity = read();
    return identity;
}

QString installLocation(const QString &path, const QString &home)
{
    if (path.startsWith(QLatin1String("/opt/"))) return QStringLiteral("applications");
    // Without the test for an empty home, a path starting with /.local/opt/ would count as the
    // user's own folder.
    if (!home.isEmpty() && path.startsWith(home + QStringLiteral("/.local/opt/")))
        return QStringLiteral("user_applications");
    return QStringLiteral("other");
}

QJsonObject reportBody(const Identity &identity, const QString &productKey, const QString &bundleID,
                       const std::optional<QString> &version, const std::optional<QString> &build,
                       const QString &source, const QString &location)
{
    QJsonObject device{{QStringLiteral("device_id"), identity.deviceID},
                       {QStringLiteral("name"), identity.name},
                       {QStringLiteral("model_identifier"), identity.modelIdentifier},
                       {QStringLiteral("os_version"), identity.osVersion},
                       {QStringLiteral("platform"), identity.platform},
                       {QStringLiteral("device_class"), raw(identity.kind)}};
    // Absent optional values are left out of the JSON rather than sent as null; the same holds for
    // version and build below.
    if (identity.productName) device.insert(QStringLiteral("product_name"), *identity.productName);
    QJsonObject install{{QStringLiteral("product_key"), productKey},
                        {QStringLiteral("bundle_id"), bundleID},
                        {QStringLiteral("location"), location},
                        {QStringLiteral("source"), source}};
    if (version) install.insert(QStringLiteral("version"), *version);
    if (build) install.insert(QStringLiteral("build"), *build);
    return QJsonObject{{QStringLiteral("kind"), QStringLiteral("app")},
                       {QStringLiteral("device"), device},
                       {QStringLiteral("installs"), QJsonArray{install}}};
}

void reportThisApp(const QString &productKey, const QString &source, bool force, Defaults &defaults,
                   std::function<void(const Outcome &)> done)
{
    // Answers that need no request are posted through onMain, so the caller gets them there
    // whichever thread it called from.
    auto answer = [done](const Outcome &outcome) {
        KestranoHubClient::onMain([done, outcome] { done(outcome); });
    };
    const auto token = KestranoSessionStore::token();
    if (!token) {
        answer(Outcome::of(Outcome::Type::notSignedIn));
        return;
    }
    const Identity &identity = current();
    // Turns an empty bundle text into an absent value, so that reportBody() omits the field.
    const auto present = [](const QString &text) {
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    const std::optional<QString> version = present(AppBundle::shortVersion());
    const std::optional<QString> build = present(AppBundle::buildNumber());
    // A change in one of these four values makes a report due at once. Version 1.2, build 34,
    // class unknown and name desk give "1.2|34|unknown|desk"; the bars remain when version or
    // build is absent.
    const QString stamp = version.value_or(QString()) + QLatin1Char('|') + build.value_or(QString()) +
                          QLatin1Char('|') + raw(identity.kind) + QLatin1Char('|') + identity.name;
    // The product is part of the key, so each product has its own record and its own daily limit.
    const QString key = QString::fromLatin1(reportedKeyPrefix) + productKey;
    const double now = double(Clock::nowMs()) / 1000.0;
    if (!force) {
        const QVariantMap record = defaults.dictionaryValue(key).value_or(QVariantMap());
        const QVariant at = record.value(QStringLiteral("at"));
        bool numeric = false;
        const double atSeconds = at.toDouble(&numeric);
        // All three conditions must hold to skip the report. With no record the stamp is empty and
        // cannot equal one that contains bars. A report accepted at second 1000 is still fresh at
        // 87399 and due again at 87400.
        if (record.value(QStringLiteral("stamp")).toString() == stamp && numeric && now - atSeconds < 86400) {
            answer(Outcome::of(Outcome::Type::notDue));
            return;
        }
    }
    const QJsonObject body = reportBody(identity, productKey, AppBundle::identifier(), version, build, source,
                                        installLocation(AppBundle::runningPath(), QDir::homePath()));
    const QUrl url(KestranoConfiguration::hub() + QStringLiteral("/api/devices/report"), QUrl::StrictMode);
    // A hub origin without scheme or host ends here as a failure, before any request is made.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        answer(Outcome::failed(QStringLiteral("could not build the report")));
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    const QString kindRaw = raw(identity.kind);
    // The reply handler keeps this pointer, so the Defaults object must outlive the request.
    Defaults *store = &defaults;
    KestranoHubClient::send(
        request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), {20000, false, false},
        [done, stamp, key, kindRaw, store](const KestranoHubClient::Answer &reply) {
            if (reply.transportError) {
                done(Outcome::failed(reply.errorText));
                return;
            }
            // Only an accepted report renews the record. After a refusal or a transport error the
            // old record stays, so the next call may try again without force. The time saved is
            // that of the reply, not of the call.
            if (reply.status == 200) {
                store->setValue(key, QVariantMap{{QStringLiteral("stamp"), stamp},
                                                 {QStringLiteral("at"), double(Clock::nowMs()) / 1000.0}});
                done(Outcome::sent(kindRaw));
                return;
            }
            // The hub's own error text is passed on, cut to 200; an error that is not a text gives
            // an empty message beside the status.
            const QJsonValue error = KestranoJson::object(reply.body).value(QStringLiteral("error"));
            const QString text = error.isString() ? error.toString() : QString();
            done(Outcome::refused(reply.status, TextCut::prefix(text, 200)));
        });
}

void reportThisApp(const QString &productKey, std::function<void(const Outcome &)> done)
{
    reportThisApp(productKey, QString::fromLatin1(defaultSource), false, Defaults::standard(),
                  std::move(done));
}

} // namespace KestranoDevice

} // namespace tessel
