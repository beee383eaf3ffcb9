#pragma once

#include "kits/account/KestranoTeamError.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessel {

// Team settings of the maker's account service: an organisation publishes a settings layer for one of
// the maker's applications; a member's copy fetches it from the hub, keeps the last reply in a cache
// file, works out the effective settings from the account's, the team's and this device's, says in one
// sentence why the team layer applies or not, lets the member turn it off and an administrator
// publish a new revision. Nothing in this application calls it yet; it is the kit's whole facility.
//
// Free functions, safe from any thread; every asynchronous answer comes once, on the main thread. An
// absent `app` means the configured product, an absent `bearer` the account's sync token.
namespace KestranoTeam {

// Why a team layer reaches this member or not.
enum class OrgReason { seat, soleMembership, ambiguous, optout, unpaid, none };
[[nodiscard]] QString text(OrgReason reason);
// Exact raw values only; anything else is no reason.
[[nodiscard]] std::optional<OrgReason> reasonFromText(const QString &text);
// The hub's "org_reason": the reason with that raw value, else `none`.
[[nodiscard]] OrgReason reasonFromHub(const std::optional<QString> &text);

// One published layer; `blob` is opaque here.
struct Layer
{
    QString organizationID;
    qint64 revision = 0;
    qint64 schemaVersion = 1;
    QString blob;
    std::optional<double> publishedAt; // as the hub sent it, never interpreted

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<Layer> fromJson(const QJsonObject &object);
    bool operator==(const Layer &) const = default;
};

// One reply of the hub for this member and application.
struct Delivery
{
    std::optional<Layer> layer;
    OrgReason reason = OrgReason::none;
    QDateTime fetchedAt;

    // The layer when the reason lets it apply (a seat or the only membership).
    [[nodiscard]] std::optional<Layer> applicable() const;
    // Same layer and reason, whenever fetched: a re-fetch of unchanged content is the same.
    [[nodiscard]] bool sameAs(const std::optional<Delivery> &other) const;
    // The cache file's form; a reason outside the six, or a missing required key, reads as nothing.
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<Delivery> fromJson(const QJsonObject &object);
    bool operator==(const Delivery &) const = default;
};

struct Outcome
{
    enum class Kind { applied, notApplied, needsNewerApp };
    Kind kind = Kind::notApplied;
    QStringList fromTeam;     // applied: the keys the team set, ascending
    qint64 revision = 0;      // applied
    QString reason;           // notApplied: the sentence
    qint64 profileSchema = 0; // needsNewerApp
    qint64 clientSchema = 0;  // needsNewerApp
    QString message;          // needsNewerApp

    [[nodiscard]] static Outcome applied(const QStringList &fromTeam, qint64 revision);
    [[nodiscard]] static Outcome notApplied(const QString &reason);
    [[nodiscard]] static Outcome needsNewerApp(qint64 profileSchema, qint64 clientSchema,
                                               const QString &message);
    bool operator==(const Outcome &) const = default;
};

struct Resolution
{
    QMap<QString, QString> effective;
    Outcome outcome;
    bool operator==(const Resolution &) const = default;
};

using Settings = QMap<QString, QString>;

// ---- Layers
// GET "api/settings/<app>"; the delivery is written to the cache file before it is handed back.
void fetchLayer(const std::optional<QString> &app, const std::optional<QString> &bearer,
                std::function<void(Result<Delivery>)> done);
[[nodiscard]] Delivery parseDelivery(const QJsonObject &reply, const QDateTime &now);
// Device over team over account; the team only for keys in `accountBucket` and not in `ownedKeys`.
[[nodiscard]] Resolution resolve(const Settings &account, const Settings &device,
                                 const std::optional<Settings> &team, const std::optional<Delivery> &delivery,
                                 const QSet<QString> &ownedKeys, const QSet<QString> &accountBucket,
                                 qint64 clientSchema, const QString &productName);
[[nodiscard]] QString explain(OrgReason reason, const QString &productName);
// POST "api/settings/<app>/org-optout" with {"optout": flag}; nothing local changes.
void setOptOut(bool optOut, const std::optional<QString> &app, const std::optional<QString> &bearer,
               std::function<void(Result<Done>)> done);
// PUT the layer, then POST "…/publish"; a failed PUT ends the call. Answers the hub's new revision.
void publish(const QString &blob, qint64 schemaVersion, const QString &toOrg,
             const std::optional<QString> &app, const std::optional<QString> &bearer,
             std::function<void(Result<qint64>)> done);

// ---- The cache file, one per application, in the program's data folder
[[nodiscard]] QString cacheURL(const QString &app);
// Unreadable, malformed or a reason outside the six: nothing, and the file is left where it is.
[[nodiscard]] std::optional<Delivery> cachedLayer(const std::optional<QString> &app = std::nullopt);
// Written whole or not at all; a failure is ignored.
void saveCache(const Delivery &delivery, const QString &app);
void clearCache(const std::optional<QString> &app = std::nullopt);

// The application an absent `app` stands for: the configured product.
[[nodiscard]] QString appOrProduct(const std::optional<QString> &app);

} // namespace KestranoTeam

} // namespace tessel
