/*
 * Sends a member's request to the team's administrators, lists the requests already made and
 * converts them to and from JSON. sendRequest and myRequests use the same path through call, one
 * as a POST and the other as a GET, and both read the hub's records with parseRequest, which fills
 * in defaults. The coded form of toJson and fromJson has its own key names and is strict about
 * types. One table ties each request kind to its raw text and its label, and the kind functions
 * search it.
 */
#include "kits/account/KestranoTeamRequests.h"

#include "kits/account/KestranoTeam.h"
#include "kits/account/KestranoTeamApps.h"
#include "kits/account/KestranoTeamTransport.h"

namespace tessel::KestranoTeam {

namespace {
struct KindRow
{
    RequestKind kind;
    const char *text;
    const char *label;
};
// The row order is the order allRequestKinds returns. The second column goes to the hub as "kind"
// and is what requestKindFromText matches, so changing it changes the value sent. A new
// RequestKind needs a row here, or text and label answer as for "other".
constexpr KindRow teamKindRows[] = {{RequestKind::shortcut, "shortcut", "A shortcut"},
                                    {RequestKind::install, "install", "An app installed"},
                                    {RequestKind::setting, "setting", "A setting changed"},
                                    {RequestKind::other, "other", "Something else"}};

// Keeps a missing or wrongly typed value apart from an empty text: "" gives an empty string, while
// 5 or null gives nullopt. The caller then picks a default or rejects the record.
std::optional<QString> requestText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

std::optional<double> requestNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) return std::nullopt;
    return value.toDouble();
}

// A coded form's optional member: absent (or null) is fine, another type spoils the whole record.
template <typename T>
bool requestOptional(const QJsonObject &object, const QString &key, std::optional<T> read,
                     std::optional<T> &into)
{
    // `read` is empty both for a missing key and for a wrong type, so the raw value is looked at
    // again to tell them apart. With "app": 5 the value is present but `read` is empty, so the
    // answer is false and fromJson gives up; with "app": null it is true and `into` stays as it
    // was.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return true;
    into = read;
    return read.has_value();
}
} // namespace

QList<RequestKind> allRequestKinds()
{
    QList<RequestKind> kinds;
    for (const KindRow &row : teamKindRows)
        kinds << row.kind;
    return kinds;
}

QString text(RequestKind kind)
{
    for (const KindRow &row : teamKindRows)
        if (row.kind == kind) return QString::fromLatin1(row.text);
    return QStringLiteral("other");
}

std::optional<RequestKind> requestKindFromText(const QString &value)
{
    for (const KindRow &row : teamKindRows)
        if (value == QLatin1String(row.text)) return row.kind;
    return std::nullopt;
}

QString label(RequestKind kind)
{
    for (const KindRow &row : teamKindRows)
        if (row.kind == kind) return QString::fromLatin1(row.label);
    return QStringLiteral("Something else");
}

QString TeamRequest::statusLine() const
{
    QString word;
    if (status == QLatin1String("done"))
        word = QStringLiteral("Done");
    else if (status == QLatin1String("declined"))
        word = QStringLiteral("Declined");
    else
        return QStringLiteral("Waiting for your team admin");
    // Other statuses have returned by now, so a note shows only after "Done" or "Declined". A note
    // that is present but empty still adds the separator: "Done: ".
    return adminNote ? word + QStringLiteral(": ") + *adminNote : word;
}

QJsonObject TeamRequest::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},         {QStringLiteral("organizationID"), organizationID},
                       {QStringLiteral("kind"), kind},     {QStringLiteral("body"), body},
                       {QStringLiteral("status"), status}, {QStringLiteral("createdAt"), createdAt}};
    // Absent optionals are left out, not written as null; fromJson takes a missing key as nullopt,
    // so absence survives the round trip.
    if (app) object.insert(QStringLiteral("app"), *app);
    if (adminNote) object.insert(QStringLiteral("adminNote"), *adminNote);
    if (resolvedAt) object.insert(QStringLiteral("resolvedAt"), *resolvedAt);
    return object;
}

std::optional<TeamRequest> TeamRequest::fromJson(const QJsonObject &object)
{
    const auto id = requestText(object, QStringLiteral("id"));
    const auto organization = requestText(object, QStringLiteral("organizationID"));
    const auto kind = requestText(object, QStringLiteral("kind"));
    const auto body = requestText(object, QStringLiteral("body"));
    const auto status = requestText(object, QStringLiteral("status"));
    const auto created = requestNumber(object, QStringLiteral("createdAt"));
    if (!id || !organization || !kind || !body || !status || !created) return std::nullopt;
    // The values are positional and follow the declaration order in TeamRequest. The three
    // nullopts hold the places of app, adminNote and resolvedAt, which are read below. Swapping
    // two text fields in the struct would still compile here and mix up their contents.
    TeamRequest request{*id,     *organization, std::nullopt, *kind,       *body,
                        *status, std::nullopt,  *created,     std::nullopt};
    if (!requestOptional(object, QStringLiteral("app"), requestText(object, QStringLiteral("app")),
                         request.app) ||
        !requestOptional(object, QStringLiteral("adminNote"),
                         requestText(object, QStringLiteral("adminNote")), request.adminNote) ||
        !requestOptional(object, QStringLiteral("resolvedAt"),
                         requestNumber(object, QStringLiteral("resolvedAt")), request.resolvedAt))
        return std::nullopt;
    return request;
}

std::optional<TeamRequest> parseRequest(const QJsonObject &object)
{
    const auto id = requestText(object, QStringLiteral("id"));
    if (!id) return std::nullopt;
    TeamRequest request;
    request.id = *id;
    // From here on a wrong type counts as absent, where fromJson would reject it: "status": 3
    // becomes "open", so isOpen() holds, and "created_at": "5" becomes 0.
    request.organizationID = requestText(object, QStringLiteral("organization_id")).value_or(QString());
    request.app = requestText(object, QStringLiteral("app"));
    request.kind = requestText(object, QStringLiteral("kind")).value_or(QStringLiteral("other"));
    request.body = requestText(object, QStringLiteral("body")).value_or(QString());
    request.status = requestText(object, QStringLiteral("status")).value_or(QStringLiteral("open"));
    request.adminNote = requestText(object, QStringLiteral("admin_note"));
    request.createdAt = requestNumber(object, QStringLiteral("created_at")).value_or(0);
    request.resolvedAt = requestNumber(object, QStringLiteral("resolved_at"));
    return request;
}

void sendRequest(RequestKind kind, const QString &body, const std::optional<QString> &orgID,
                 const std::optional<QString> &aboutApp, const std::optional<QString> &app,
                 const std::optional<QString> &bearer, std::function<void(Result<TeamRequest>)> done)
{
    QJsonObject payload{{QStringLiteral("kind"), text(kind)}, {QStringLiteral("body"), body}};
    if (orgID) payload.insert(QStringLiteral("org_id"), *orgID);
    // `aboutApp` travels in the body, while `app` only chooses the path segment below, so a
    // request sent under one application can concern another.
    if (aboutApp) payload.insert(QStringLiteral("about_app"), *aboutApp);
    call(
        {QStringLiteral("api"), QStringLiteral("team"), appOrProduct(app), QStringLiteral("requests")},
        bearer,
        [payload](Prepared &prepared) {
            // prepare hands over a GET, so the method has to be set here. The closure holds its
            // own copy of the payload because it can run after sendRequest has returned.
            prepared.method = "POST";
            prepared.setJson(payload);
        },
        {400, 404, 429},
        [done = std::move(done)](const Result<QJsonObject> &reply) {
            // A 400, 404 or 429 with an object body is not an error at this point, since the allow
            // set lets it through; its "error" text is sorted out below. 401, 402 and 403 do end
            // here.
            if (!reply.ok()) {
                done(reply.error());
                return;
            }
            const QJsonObject &answer = reply.value();
            // Looked at before "request", so an error text wins even in a 200 reply that carries
            // both. An "error" that is no text counts as none.
            if (const auto error = requestText(answer, QStringLiteral("error"))) {
                if (*error == QLatin1String("choose_team"))
                    done(TeamError::chooseTeam(parseOrgs(answer)));
                else if (*error == QLatin1String("no_team"))
                    done(TeamError::of(TeamError::Kind::noTeam));
                else
                    done(TeamError::refused(*error));
                return;
            }
            const QJsonValue created = answer.value(QStringLiteral("request"));
            const auto request = created.isObject() ? parseRequest(created.toObject()) : std::nullopt;
            if (!request) {
                // The reply holds just the object and not its status, so 200 is reported even when
                // the object came with an allowed 400, 404 or 429.
                done(TeamError::server(200));
                return;
            }
            done(*request);
        });
}

void myRequests(const std::optional<QString> &app, const std::optional<QString> &bearer,
                std::function<void(Result<QList<TeamRequest>>)> done)
{
    call({QStringLiteral("api"), QStringLiteral("team"), appOrProduct(app), QStringLiteral("requests")},
         bearer, {}, {}, [done = std::move(done)](const Result<QJsonObject> &reply) {
             if (!reply.ok()) {
                 done(reply.error());
                 return;
             }
             QList<TeamRequest> requests;
             // The two filters differ: an object without a text "id" loses only itself, so three
             // entries with one such give two requests, but a single entry that is no object makes
             // objectsIn return none.
             for (const QJsonObject &entry : objectsIn(reply.value().value(QStringLiteral("requests"))))
                 if (const auto request = parseRequest(entry)) requests << *request;
             done(requests);
         });
}

} // namespace tessel::KestranoTeam
