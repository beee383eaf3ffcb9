/*
 * Decides whether a role administers an organisation and converts an organisation to and from its
 * coded form; toJson writes the same three text keys that fromJson demands, so a written record
 * can be read back.
 */
#include "kits/account/KestranoTeamError.h"

namespace tessel::KestranoTeam {

bool TeamOrg::isAdmin() const
{
    return role == QLatin1String("owner") || role == QLatin1String("admin");
}

QJsonObject TeamOrg::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("role"), role}};
}

std::optional<TeamOrg> TeamOrg::fromJson(const QJsonObject &object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue role = object.value(QStringLiteral("role"));
    if (!id.isString() || !name.isString() || !role.isString()) return std::nullopt;
    return TeamOrg{id.toString(), name.toString(), role.toString()};
}

} // namespace tessel::KestranoTeam
