/*
 * Turns the hub's reply into a Delivery, keeps it in a cache file and merges the team's values
 * with the account's and the device's. fetchLayer passes the reply through parseDelivery, saves
 * the result and only then hands it on; cachedLayer reads the same record back through
 * Delivery::fromJson. The two readers differ in strictness: a bad field in the hub's reply gets a
 * default or is dropped, while a required field of the wrong type makes the cached record read as
 * nothing. resolve works only on its arguments, so the caller supplies both the delivery and the
 * team's settings as a map.
 */
#include "kits/account/KestranoTeam.h"

#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoJson.h"
#include "kits/account/KestranoTeamTransport.h"
#include "platform/Clock.h"
#include "platform/FileSave.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tessel::KestranoTeam {

namespace {
struct ReasonRow
{
    OrgReason reason;
    const char *text;
};
// Read in both directions, by text() and reasonFromText(). These words are also what the cache
// file holds, so changing one makes a file written with the old word read as nothing. A new
// OrgReason needs a row here, or text() turns it into "none".
constexpr ReasonRow teamReasonRows[] = {
    {OrgReason::seat, "seat"},           {OrgReason::soleMembership, "sole-membership"},
    {OrgReason::ambiguous, "ambiguous"}, {OrgReason::optout, "optout"},
    {OrgReason::unpaid, "unpaid"},       {OrgReason::none, "none"}};

std::optional<QString> teamString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// The hub's "revision": a fraction is cut toward zero; anything a 64-bit integer cannot hold reads 0.
qint64 teamRevision(const QJsonValue &value)
{
    // The cut comes before integer(), so 4.9 gives 4 and -4.9 gives -4. A revision sent as a
    // string is not converted and gives 0.
    if (!value.isDouble()) return 0;
    return KestranoJson::integer(QJsonValue(std::trunc(value.toDouble()))).value_or(0);
}
} // namespace

QString text(OrgReason reason)
{
    for (const ReasonRow &row : teamReasonRows)
        if (row.reason == reason) return QString::fromLatin1(row.text);
    return QStringLiteral("none");
}

std::optional<OrgReason> reasonFromText(const QString &value)
{
    for (const ReasonRow &row : teamReasonRows)
        if (value == QLatin1String(row.text)) return row.reason;
    return std::nullopt;
}

// An unknown word from the hub becomes `none` and the rest of the reply is still used.
// Delivery::fromJson calls reasonFromText directly instead, so there the same word rejects the
// record.
OrgReason reasonFromHub(const std::optional<QString> &value)
{
    if (!value) return OrgReason::none;
    return reasonFromText(*value).value_or(OrgReason::none);
}

// ---- Records and their coded forms

QJsonObject Layer::toJson() const
{
    QJsonObject object{{QStringLiteral("organizationID"), organizationID},
                       {QStringLiteral("revision"), QJsonValue(revision)},
                       {QStringLiteral("schemaVersion"), QJsonValue(schemaVersion)},
                       {QStringLiteral("blob"), blob}};
    // The key is left out when there is no value, and fromJson reads a missing key back as no
    // value, so a layer without a date survives the round trip.
    if (publishedAt) object.insert(QStringLiteral("publishedAt"), *publishedAt);
    return object;
}

std::optional<Layer> Layer::fromJson(const QJsonObject &object)
{
    const auto organization = teamString(object, QStringLiteral("organizationID"));
    const auto revision = KestranoJson::integer(object.value(QStringLiteral("revision")));
    const auto schema = KestranoJson::integer(object.value(QStringLiteral("schemaVersion")));
    const auto blob = teamString(object, QStringLiteral("blob"));
    // One missing or mistyped field rejects the layer; there is no default schema or revision
    // here, unlike in parseDelivery.
    if (!organization || !revision || !schema || !blob) return std::nullopt;
    Layer layer{*organization, *revision, *schema, *blob, std::nullopt};
    const QJsonValue published = object.value(QStringLiteral("publishedAt"));
    if (published.isDouble()) {
        // Missing and null both mean no date. Any other type, such as a date written as a string,
        // rejects the whole layer.
        layer.publishedAt = published.toDouble();
    } else if (!published.isUndefined() && !published.isNull()) {
        return std::nullopt;
    }
    return layer;
}

std::optional<Layer> Delivery::applicable() const
{
    // The layer can still be empty with either of these reasons, so callers must test the result.
    // With any other reason a layer may be present in the delivery and is held back here.
    if (reason == OrgReason::seat || reason == OrgReason::soleMembership) return layer;
    return std::nullopt;
}

bool Delivery::sameAs(const std::optional<Delivery> &other) const
{
    // fetchedAt is left out, which is the difference from operator==: two fetches an hour apart
    // with equal content are the same here and unequal there. Compared with no delivery the answer
    // is false.
    return other && other->layer == layer && other->reason == reason;
}

QJsonObject Delivery::toJson() const
{
    // The time is written in seconds with the milliseconds as a fraction, so 1500 ms after the
    // epoch is stored as 1.5.
    QJsonObject object{{QStringLiteral("reason"), text(reason)},
                       {QStringLiteral("fetchedAt"), double(fetchedAt.toMSecsSinceEpoch()) / 1000.0}};
    if (layer) object.insert(QStringLiteral("layer"), layer->toJson());
    return object;
}

std::optional<Delivery> Delivery::fromJson(const QJsonObject &object)
{
    const auto reasonText = teamString(object, QStringLiteral("reason"));
    const auto reason = reasonText ? reasonFromText(*reasonText) : std::nullopt;
    const auto fetched = KestranoJson::time(object.value(QStringLiteral("fetchedAt")));
    if (!reason || !fetched) return std::nullopt;
    Delivery delivery{std::nullopt, *reason, *fetched};
    const QJsonValue layer = object.value(QStringLiteral("layer"));
    if (layer.isObject()) {
        delivery.layer = Layer::fromJson(layer.toObject());
        // A damaged layer rejects the delivery too; otherwise it would pass for a reply in which
        // the hub sent no layer.
        if (!delivery.layer) return std::nullopt;
    } else if (!layer.isUndefined() && !layer.isNull()) {
        return std::nullopt;
    }
    return delivery;
}

Outcome Outcome::applied(const QStringList &fromTeam, qint64 revision)
{
    Outcome outcome;
    outcome.kind = Kind::applied;
    outcome.fromTeam = fromTeam;
    outcome.revision = revision;
    return outcome;
}

Outcome Outcome::notApplied(const QString &reason)
{
    Outcome outcome;
    outcome.kind = Kind::notApplied;
    outcome.reason = reason;
    return outcome;
}

Outcome Outcome::needsNewerApp(qint64 profileSchema, qint64 clientSchema, const QString &message)
{
    Outcome outcome;
    outcome.kind = Kind::needsNewerApp;
    outcome.profileSchema = profileSchema;
    outcome.clientSchema = clientSchema;
    outcome.message = message;
    return outcome;
}

// ---- Reading the hub's reply and resolving

Delivery parseDelivery(const QJsonObject &reply, const QDateTime &now)
{
    Delivery delivery;
    delivery.reason = reasonFromHub(teamString(reply, QStringLiteral("org_reason")));
    delivery.fetchedAt = now;
    const QJsonValue org = reply.value(QStringLiteral("org"));
    const QJsonObject fields = org.toObject();
    const auto blob = teamString(fields, QStringLiteral("blob"));
    // A reply without a usable "org" object or blob is still a valid delivery: it carries the
    // reason and the time, and explain() can turn that reason into a sentence. The hub's keys are
    // in snake case, unlike the cache file's, so the two forms cannot be read by the same
    // function.
    if (!org.isObject() || !blob) return delivery;
    Layer layer;
    layer.blob = *blob;
    layer.organizationID = teamString(fields, QStringLiteral("organization_id")).value_or(QString());
    layer.revision = teamRevision(fields.value(QStringLiteral("revision")));
    // A missing or unusable schema version counts as 1, the same default as in the struct.
    layer.schemaVersion = KestranoJson::integer(fields.value(QStringLiteral("schema_version"))).value_or(1);
    const QJsonValue published = fields.value(QStringLiteral("published_at"));
    if (published.isDouble()) layer.publishedAt = published.toDouble();
    delivery.layer = layer;
    return delivery;
}

QString explain(OrgReason reason, const QString &productName)
{
    // There is no default label, so a compiler that checks enum switches can point out a reason
    // added later; `none` leaves the switch for the sentence below.
    switch (reason) {
    case OrgReason::seat:
    case OrgReason::soleMembership:
        return QStringLiteral("Your team's settings for ") + productName + QStringLiteral(" are on.");
    case OrgReason::ambiguous:
        return QStringLiteral("You are on two teams with settings for ") + productName +
               QStringLiteral(", so neither is applied. A team admin can assign you a seat to choose.");
    case OrgReason::optout:
        return QStringLiteral("You turned your team's settings off for ") + productName + QLatin1Char('.');
    case OrgReason::unpaid:
        return QStringLiteral("Your team has settings for ") + productName +
               QStringLiteral(", and they start once its seats are active.");
    case OrgReason::none:
        break;
    }
    return QStringLiteral("No team settings for ") + productName + QLatin1Char('.');
}

// Starts from the account's values, lays the permitted team values over them, then the device's.
// With account {a:1, b:1}, team {a:2, b:2, c:2}, device {b:3}, a bucket of a and b, no owned keys
// and an applicable layer, c is skipped, a becomes 2, and b becomes 2 and then 3. The effective
// settings are {a:2, b:3}, and fromTeam lists a and b, because it records what the team set before
// the device's turn.
Resolution resolve(const Settings &account, const Settings &device, const std::optional<Settings> &team,
                   const std::optional<Delivery> &delivery, const QSet<QString> &ownedKeys,
                   const QSet<QString> &accountBucket, qint64 clientSchema, const QString &productName)
{
    Resolution resolution{account, Outcome::notApplied(explain(OrgReason::none, productName))};
    if (delivery) {
        const auto layer = delivery->applicable();
        if (layer && team) {
            // Equal versions pass: a client at schema 2 takes a layer at 2 but not one at 3. In
            // the refused case no team value is merged, not even for keys the client knows.
            if (clientSchema < layer->schemaVersion) {
                resolution.outcome =
                    Outcome::needsNewerApp(layer->schemaVersion, clientSchema,
                                           QStringLiteral("Your team's settings need a newer version of ") +
                                               productName + QLatin1Char('.'));
            } else {
                QStringList fromTeam;
                for (auto it = team->cbegin(); it != team->cend(); ++it) {
                    // A key must be in the account bucket and must not be owned; a key in both
                    // sets keeps the account's value.
                    if (!accountBucket.contains(it.key()) || ownedKeys.contains(it.key())) continue;
                    resolution.effective.insert(it.key(), it.value());
                    fromTeam << it.key();
                }
                std::sort(fromTeam.begin(), fromTeam.end());
                resolution.outcome = Outcome::applied(fromTeam, layer->revision);
            }
        } else {
            resolution.outcome = Outcome::notApplied(explain(delivery->reason, productName));
        }
    }
    // Runs whatever the outcome, so the device's values win even when there is no delivery or the
    // layer needs a newer application.
    for (auto it = device.cbegin(); it != device.cend(); ++it)
        resolution.effective.insert(it.key(), it.value());
    return resolution;
}

// ---- Calls

QString appOrProduct(const std::optional<QString> &app)
{
    // Only an absent value falls back to the product; an empty string is present and is used as it
    // stands.
    return app ? *app : KestranoConfiguration::product();
}

void fetchLayer(const std::optional<QString> &app, const std::optional<QString> &bearer,
                std::function<void(Result<Delivery>)> done)
{
    // Resolved once and captured, so the request and the cache file use the same identifier even
    // if the configured product changes before the reply comes.
    const QString id = appOrProduct(app);
    call({QStringLiteral("api"), QStringLiteral("settings"), id}, bearer, {}, {},
         [id, done = std::move(done)](const Result<QJsonObject> &reply) {
             // A failed request leaves the cache file alone, so cachedLayer still answers with the
             // last good delivery.
             if (!reply.ok()) {
                 done(reply.error());
                 return;
             }
             const Delivery delivery = parseDelivery(reply.value(), Clock::now().toUTC());
             // Saved even when the reply has no layer, so that an earlier layer in the file does
             // not outlive the hub's newer answer.
             saveCache(delivery, id);
             done(delivery);
         });
}

// The cache file is not touched, so cachedLayer keeps returning the delivery from before the
// change until a later fetchLayer replaces it or clearCache removes it.
void setOptOut(bool optOut, const std::optional<QString> &app, const std::optional<QString> &bearer,
               std::function<void(Result<Done>)> done)
{
    call(
        {QStringLiteral("api"), QStringLiteral("settings"), appOrProduct(app), QStringLiteral("org-optout")},
        bearer,
        [optOut](Prepared &prepared) {
            prepared.method = "POST";
            prepared.setJson({{QStringLiteral("optout"), optOut}});
        },
        {},
        [done = std::move(done)](const Result<QJsonObject> &reply) {
            if (!reply.ok()) {
                done(reply.error());
                return;
            }
            done(Done{});
        });
}

// Two requests in a row, the second sent from the first one's answer, because the layer must be
// stored before it can be published. The path and the bearer are captured by value, since publish
// has long returned by then.
void publish(const QString &blob, qint64 schemaVersion, const QString &toOrg,
             const std::optional<QString> &app, const std::optional<QString> &bearer,
             std::function<void(Result<qint64>)> done)
{
    const QString id = appOrProduct(app);
    const QStringList layerPath{QStringLiteral("api"), QStringLiteral("org"), toOrg,
                                QStringLiteral("settings"), id};
    call(
        layerPath, bearer,
        [blob, schemaVersion](Prepared &prepared) {
            prepared.method = "PUT";
            prepared.setJson({{QStringLiteral("blob"), blob},
                              {QStringLiteral("schema_version"), QJsonValue(schemaVersion)}});
        },
        {},
        [layerPath, bearer, done = std::move(done)](const Result<QJsonObject> &stored) {
            if (!stored.ok()) {
                done(stored.error());
                return;
            }
            call(
                layerPath + QStringList{QStringLiteral("publish")}, bearer,
                [](Prepared &prepared) { prepared.method = "POST"; }, {},
                [done](const Result<QJsonObject> &published) {
                    if (!published.ok()) {
                        // The PUT has already succeeded at this point, so an error here does not
                        // mean that nothing was stored. Calling publish again repeats both steps.
                        done(published.error());
                        return;
                    }
                    // A reply without a usable revision still counts as success and gives 0, so 0
                    // means that the number is unknown and not that publishing failed.
                    done(KestranoJson::integer(published.value().value(QStringLiteral("revision")))
                             .value_or(0));
                });
        });
}

// ---- The cache file

QString cacheURL(const QString &app)
{
    // The identifier is encoded so that "/" and ".." never leave the folder or meet another app's file.
    return Paths::dataDir() + QStringLiteral("/kestrano-team-") +
           QString::fromLatin1(QUrl::toPercentEncoding(app)) + QStringLiteral(".json");
}

// The record's age is not checked; a caller that cares can look at fetchedAt.
std::optional<Delivery> cachedLayer(const std::optional<QString> &app)
{
    QFile file(cacheURL(appOrProduct(app)));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON is not enough: a file holding an array parses without error and is turned away by
    // the second test.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return Delivery::fromJson(document.object());
}

void saveCache(const Delivery &delivery, const QString &app)
{
    (void)FileSave::replace(cacheURL(app), QJsonDocument(delivery.toJson()).toJson(QJsonDocument::Compact));
}

// The result of the removal is dropped, so clearing an application that has no cache file does
// nothing.
void clearCache(const std::optional<QString> &app)
{
    QFile::remove(cacheURL(appOrProduct(app)));
}

} // namespace tessel::KestranoTeam
