#pragma once

#include "kits/account/KestranoTeamError.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessel::KestranoTeam {

// One of the maker's applications that an organisation of the member uses.
struct TeamApp
{
    QString app;
    QString organizationID;
    QString orgName;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<TeamApp> fromJson(const QJsonObject &object);
    bool operator==(const TeamApp &) const = default;
};

// The member's organisations and their applications, both in the hub's order.
struct TeamApps
{
    QList<TeamOrg> orgs;
    QList<TeamApp> apps;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<TeamApps> fromJson(const QJsonObject &object);
    bool operator==(const TeamApps &) const = default;
};

// GET "api/team/<app>/apps". `done` runs once on the main thread.
void teamApps(const std::optional<QString> &app, const std::optional<QString> &bearer,
              std::function<void(Result<TeamApps>)> done);
// Entries without their identifying key are skipped; missing lists are empty. Never fails.
[[nodiscard]] TeamApps parseTeamApps(const QJsonObject &reply);
// The entries of a JSON array when every one is an object; otherwise (also when it is no array) none.
[[nodiscard]] QList<QJsonObject> objectsIn(const QJsonValue &value);
// The "orgs" of a reply: entries without a text "id" skipped, "name" empty and "role" "member" when
// they are not texts.
[[nodiscard]] QList<TeamOrg> parseOrgs(const QJsonObject &reply);

} // namespace tessel::KestranoTeam
