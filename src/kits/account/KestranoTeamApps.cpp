/*
 * Fetches a member's organisations and applications from the hub and converts them between the
 * reply, the structs and a coded form. The two kinds of reader differ in tolerance: the fromJson
 * methods reject a whole record over one bad value, while parseOrgs and parseTeamApps read the
 * hub's reply and skip or fill in instead. teamApps sends the request through call and hands a
 * good reply to parseTeamApps. The member requests share objectsIn and parseOrgs.
 */
#include "kits/account/KestranoTeamApps.h"

#include "kits/account/KestranoTeam.h"
#include "kits/account/KestranoTeamTransport.h"

#include <QJsonArray>

namespace tessel::KestranoTeam {

namespace {
QString teamAppsText(const QJsonObject &object, const QString &key, const QString &otherwise = {})
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : otherwise;
}

// All or nothing: one entry that is no object, or that T::fromJson rejects, turns the whole list
// into nullopt, so a partly read list cannot pass for a complete one. An empty array is still a
// valid, empty list.
template <typename T> std::optional<QList<T>> teamAppsList(const QJsonValue &value)
{
    if (!value.isArray()) return std::nullopt;
    QList<T> items;
    for (const QJsonValue &entry : value.toArray()) {
        const auto item = entry.isObject() ? T::fromJson(entry.toObject()) : std::nullopt;
        if (!item) return std::nullopt;
        items << *item;
    }
    return items;
}

template <typename T> QJsonArray teamAppsArray(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson());
    return array;
}
} // namespace

QJsonObject TeamApp::toJson() const
{
    return {{QStringLiteral("app"), app},
            {QStringLiteral("organizationID"), organizationID},
            {QStringLiteral("orgName"), orgName}};
}

std::optional<TeamApp> TeamApp::fromJson(const QJsonObject &object)
{
    const QJsonValue app = object.value(QStringLiteral("app"));
    const QJsonValue organization = object.value(QStringLiteral("organizationID"));
    const QJsonValue name = object.value(QStringLiteral("orgName"));
    if (!app.isString() || !organization.isString() || !name.isString()) return std::nullopt;
    return TeamApp{app.toString(), organization.toString(), name.toString()};
}

QJsonObject TeamApps::toJson() const
{
    return {{QStringLiteral("orgs"), teamAppsArray(orgs)}, {QStringLiteral("apps"), teamAppsArray(apps)}};
}

std::optional<TeamApps> TeamApps::fromJson(const QJsonObject &object)
{
    const auto orgs = teamAppsList<TeamOrg>(object.value(QStringLiteral("orgs")));
    const auto apps = teamAppsList<TeamApp>(object.value(QStringLiteral("apps")));
    if (!orgs || !apps) return std::nullopt;
    return TeamApps{*orgs, *apps};
}

QList<QJsonObject> objectsIn(const QJsonValue &value)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &entry : value.toArray()) {
        // Drops the good entries already collected too: [{"id":"a"}, 5] gives no objects, not one.
        // A value that is no array gets here as an empty one and skips the loop.
        if (!entry.isObject()) return {};
        objects << entry.toObject();
    }
    return objects;
}

QList<TeamOrg> parseOrgs(const QJsonObject &reply)
{
    QList<TeamOrg> orgs;
    for (const QJsonObject &org : objectsIn(reply.value(QStringLiteral("orgs")))) {
        const QJsonValue id = org.value(QStringLiteral("id"));
        if (!id.isString()) continue;
        orgs << TeamOrg{id.toString(), teamAppsText(org, QStringLiteral("name")),
                        teamAppsText(org, QStringLiteral("role"), QStringLiteral("member"))};
    }
    return orgs;
}

TeamApps parseTeamApps(const QJsonObject &reply)
{
    TeamApps result{parseOrgs(reply), {}};
    for (const QJsonObject &app : objectsIn(reply.value(QStringLiteral("apps")))) {
        const QJsonValue id = app.value(QStringLiteral("app"));
        if (!id.isString()) continue;
        // The reply spells "organization_id" and "org_name" where the coded form has
        // "organizationID" and "orgName", so TeamApp::fromJson cannot read a hub entry.
        result.apps << TeamApp{id.toString(), teamAppsText(app, QStringLiteral("organization_id")),
                               teamAppsText(app, QStringLiteral("org_name"))};
    }
    return result;
}

void teamApps(const std::optional<QString> &app, const std::optional<QString> &bearer,
              std::function<void(Result<TeamApps>)> done)
{
    // The empty shape leaves the request a GET without a body. With nothing in the allow set, an
    // object sent with a status outside 200 to 299 arrives as an error.
    call({QStringLiteral("api"), QStringLiteral("team"), appOrProduct(app), QStringLiteral("apps")}, bearer,
         {}, {}, [done = std::move(done)](const Result<QJsonObject> &reply) {
             if (!reply.ok()) {
                 done(reply.error());
                 return;
             }
             done(parseTeamApps(reply.value()));
         });
}

} // namespace tessel::KestranoTeam
