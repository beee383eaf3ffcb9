/*
 * Builds, sends and judges the HTTP requests behind the team calls. call chains the steps: prepare
 * finds a token and builds the request, `shape` may set the method and body, and send turns the
 * answer into a JSON object or a TeamError. request builds synchronously and may read the stored
 * sync token, so prepare moves it to the keychain's worker when no bearer is given and brings the
 * result back through onMain.
 */
#include "kits/account/KestranoTeamTransport.h"

#include "kits/account/KestranoConfiguration.h"
#include "kits/account/KestranoHubClient.h"
#include "kits/account/KestranoSessionStore.h"
#include "platform/Keychain.h"

#include <QJsonDocument>
#include <QUrl>

namespace tessel::KestranoTeam {

namespace {
template <typename T> void teamAnswerOnMain(std::function<void(Result<T>)> done, Result<T> result)
{
    KestranoHubClient::onMain([done = std::move(done), result = std::move(result)] { done(result); });
}
} // namespace

void Prepared::setJson(const QJsonObject &object)
{
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    body = QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QString> pathSegment(const QString &identifier)
{
    // Percent-encoding leaves dots untouched, so "." and ".." would come out unchanged and act as
    // path steps; they have to be refused before it.
    if (identifier.isEmpty() || identifier == QLatin1String(".") || identifier == QLatin1String(".."))
        return std::nullopt;
    // The sub-delimiters, ":" and "@" may stand in a segment as they are; "/" may not.
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier, "!$&'()*+,;=:@"));
}

Result<Prepared> request(const QStringList &segments, const std::optional<QString> &bearer)
{
    // The token is settled before the address, so a signed-out member gets notSignedIn even when
    // the hub's URL is unusable. A bearer that is present wins, even an empty one.
    const std::optional<QString> token = bearer ? bearer : KestranoSessionStore::syncToken();
    if (!token) return TeamError::of(TeamError::Kind::notSignedIn);
    QUrl url(KestranoConfiguration::hub(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return TeamError::of(TeamError::Kind::network);
    QStringList encoded;
    for (const QString &segment : segments) {
        const auto piece = pathSegment(segment);
        if (!piece) return TeamError::of(TeamError::Kind::network);
        encoded << *piece;
    }
    // The path stays in encoded form throughout; decoding it would turn "a%2Fb" back into two
    // segments. Trailing slashes go so that the join adds exactly one: "/base/" with "api" and
    // "team" gives "/base/api/team", and "/" gives "/api/team".
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1Char('/') + encoded.join(QLatin1Char('/')), QUrl::StrictMode);
    if (!url.isValid()) return TeamError::of(TeamError::Kind::network);
    Prepared prepared;
    prepared.request = QNetworkRequest(url);
    prepared.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    prepared.request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    prepared.request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    return prepared;
}

void prepare(const QStringList &segments, const std::optional<QString> &bearer,
             std::function<void(Result<Prepared>)> done)
{
    // No stored token is needed here, so the request is built at once. The result still goes
    // through onMain, as in the worker's branch.
    if (bearer) {
        teamAnswerOnMain(std::move(done), request(segments, bearer));
        return;
    }
    Keychain::runOnWorker([segments, done = std::move(done)]() mutable {
        teamAnswerOnMain(std::move(done), request(segments, std::nullopt));
    });
}

void send(const Prepared &prepared, const QSet<int> &allow, std::function<void(Result<QJsonObject>)> done)
{
    KestranoHubClient::send(
        prepared.request, prepared.method, prepared.body, {requestTimeoutMs, false, false},
        [allow, done = std::move(done)](const KestranoHubClient::Answer &answer) {
            if (answer.transportError || answer.status == 0) {
                done(TeamError::of(TeamError::Kind::network));
                return;
            }
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
            // A listed status is accepted only with an object body: an allowed 400 with
            // {"error":"x"} reaches `done` as a value, while the same 400 with an HTML page falls
            // to the switch and becomes server(400). An empty 204 becomes server(204).
            const bool accepted =
                (answer.status >= 200 && answer.status <= 299) || allow.contains(answer.status);
            if (accepted && error.error == QJsonParseError::NoError && document.isObject()) {
                done(document.object());
                return;
            }
            switch (answer.status) {
            case 401:
                done(TeamError::of(TeamError::Kind::unauthorized));
                return;
            case 402:
                done(TeamError::of(TeamError::Kind::noActiveSeats));
                return;
            case 403:
                done(TeamError::of(TeamError::Kind::notAnAdmin));
                return;
            default:
                done(TeamError::server(answer.status));
            }
        });
}

void call(const QStringList &segments, const std::optional<QString> &bearer,
          std::function<void(Prepared &)> shape, const QSet<int> &allow,
          std::function<void(Result<QJsonObject>)> done)
{
    prepare(segments, bearer,
            [shape = std::move(shape), allow, done = std::move(done)](Result<Prepared> prepared) {
                if (!prepared.ok()) {
                    done(prepared.error());
                    return;
                }
                // value() gives const access, so `shape` gets a copy it can change. Callers with a
                // plain GET pass an empty `shape`, and calling an empty std::function would throw.
                Prepared ready = prepared.value();
                if (shape) shape(ready);
                send(ready, allow, done);
            });
}

} // namespace tessel::KestranoTeam
