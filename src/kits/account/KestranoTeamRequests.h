#pragma once

#include "kits/account/KestranoTeamError.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessel::KestranoTeam {

// What a member asks the team's administrators for.
enum class RequestKind { shortcut, install, setting, other };
[[nodiscard]] QList<RequestKind> allRequestKinds();
[[nodiscard]] QString text(RequestKind kind);
// Exact raw values only.
[[nodiscard]] std::optional<RequestKind> requestKindFromText(const QString &text);
// "A shortcut", "An app installed", "A setting changed", "Something else".
[[nodiscard]] QString label(RequestKind kind);

// One request of the member, as the hub reports it.
struct TeamRequest
{
    QString id;
    QString organizationID;
    std::optional<QString> app;
    QString kind; // normally a RequestKind's raw value; any other text is kept as sent
    QString body;
    QString status; // "open", "done", "declined" or another text of the hub's
    std::optional<QString> adminNote;
    double createdAt = 0; // as the hub sent it, never interpreted
    std::optional<double> resolvedAt;

    [[nodiscard]] bool isOpen() const { return status == QLatin1String("open"); }
    // "Done", "Declined" (each with ": " and the note when there is one), else "Waiting for your team admin".
    [[nodiscard]] QString statusLine() const;
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<TeamRequest> fromJson(const QJsonObject &object);
    bool operator==(const TeamRequest &) const = default;
};

// POST "api/team/<app>/requests". The hub's "error" decides a refusal (also on 400, 404 and 429):
// "choose_team" → chooseTeam with the reply's orgs, "no_team" → noTeam, any other → refused. A reply
// without an error or a readable request is server(200). `done` runs once on the main thread.
void sendRequest(RequestKind kind, const QString &body, const std::optional<QString> &orgID,
                 const std::optional<QString> &aboutApp, const std::optional<QString> &app,
                 const std::optional<QString> &bearer, std::function<void(Result<TeamRequest>)> done);
// GET "api/team/<app>/requests": the member's requests in the hub's order, those without an id dropped.
void myRequests(const std::optional<QString> &app, const std::optional<QString> &bearer,
                std::function<void(Result<QList<TeamRequest>>)> done);
// Nothing when the object has no text "id"; every other key takes its default when absent.
[[nodiscard]] std::optional<TeamRequest> parseRequest(const QJsonObject &object);

} // namespace tessel::KestranoTeam
