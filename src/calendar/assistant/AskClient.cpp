/*
 * Posts the user's words with a session token and turns each outcome, failures included, into one
 * AskTurn for the caller. The token, network manager and base address come from a single Session,
 * which setSession has to install first; without a token source an ask ends in the sign-in
 * sentence. One ask sends at most three times: the first post, one repeat when no HTTP answer
 * came, and one more with a new token after a 401. decode reads the reply, and home maps its view
 * name to a mode.
 */
#include "calendar/assistant/AskClient.h"

#include "platform/Platform.h"
#include "platform/WebCall.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimeZone>
#include <QTimer>

#include <memory>

namespace tessel::calendar::AskClient {

namespace {
Session &askSession()
{
    static Session session;
    return session;
}

using AskSent = std::function<void(std::optional<QJsonObject>, int)>;

// One POST of the words with this token and turn id.
void askSend(const QString &text, const QString &token, const QString &turnID, AskSent done)
{
    const Session &session = askSession();
    QNetworkAccessManager *manager = session.manager ? session.manager() : nullptr;
    // Reported as code 0, the same as no HTTP answer, so ask tries once more and then gives the
    // connection sentence. The timer keeps done from running inside this call.
    if (!manager || !session.base) {
        QTimer::singleShot(0, [done = std::move(done)] { done(std::nullopt, 0); });
        return;
    }
    QString base = session.base().toString();
    // The path is joined on as plain text, so the base has to end in a slash.
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    QNetworkRequest request(QUrl(base + QLatin1String(path)));
    request.setTransferTimeout(attemptMs);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-Turn-Id", turnID.toLatin1());
    const QJsonObject body{{QStringLiteral("transcript"), text},
                           {QStringLiteral("timezone"), QString::fromUtf8(QTimeZone::systemTimeZoneId())}};
    WebCall::send(*manager, request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact),
                  WebCall::Budget{0, attemptMs}, manager, [done = std::move(done)](const WebAnswer &answer) {
                      const QJsonDocument document = QJsonDocument::fromJson(answer.body);
                      std::optional<QJsonObject> json;
                      // A body that is not a JSON object leaves json empty while the status is
                      // still passed on. A 500 with a JSON error thus shows its own message, and
                      // one with an HTML page shows the connection sentence.
                      if (document.isObject()) json = document.object();
                      done(json, answer.http ? answer.status : 0);
                  });
}

AskTurn askFailed(const QString &asked, const QString &say)
{
    return AskTurn(asked, AskTurn::Kind::failed, say, QString(), QString());
}

void askToken(std::function<void(std::optional<QString>)> done)
{
    const Session &session = askSession();
    // With no token source the answer still arrives later, through the event loop, and not before
    // the caller has returned.
    if (!session.sessionToken) {
        QTimer::singleShot(0, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    session.sessionToken(std::move(done));
}
} // namespace

void setSession(Session session)
{
    askSession() = std::move(session);
}

QString signInSentence()
{
    return QStringLiteral("Sign in to any Kestrano app on this ") + QLatin1String(Platform::deviceWord) +
           QStringLiteral(", then ask again.");
}

QString connectionSentence()
{
    return QStringLiteral("That did not go through. Check your connection and try again.");
}

void ask(const QString &text, std::function<void(AskTurn)> done)
{
    // Shared because several nested callbacks hold it; each path through them ends in one call.
    auto finish = std::make_shared<std::function<void(AskTurn)>>(std::move(done));
    askToken([text, finish](std::optional<QString> token) {
        if (!token) {
            (*finish)(askFailed(text, signInSentence()));
            return;
        }
        // One id for the whole ask: the repeat and the retry after a 401 carry it too.
        const QString turnID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // After the first answer (and its one repeat when none came): a refused session gets one more try.
        const auto settle = [text, turnID, finish](std::optional<QJsonObject> json, int code) {
            if (code != 401) {
                (*finish)(json ? decode(*json, text) : askFailed(text, connectionSentence()));
                return;
            }
            // The refused session is dropped before a token is asked for again.
            if (askSession().clearSession) askSession().clearSession();
            // The refused reply is kept, so that without a new token the service's own message, if
            // it sent one, is shown before the general sentence.
            askToken([text, turnID, finish, refused = json](std::optional<QString> fresh) {
                if (!fresh) {
                    (*finish)(refused ? decode(*refused, text) : askFailed(text, signInSentence()));
                    return;
                }
                // This send does not go back through settle, so a second 401 ends the ask instead
                // of starting another round.
                askSend(text, *fresh, turnID,
                        [text, finish](std::optional<QJsonObject> again, int againCode) {
                            if (again)
                                (*finish)(decode(*again, text));
                            else
                                (*finish)(askFailed(text, againCode == 401 ? signInSentence()
                                                                           : connectionSentence()));
                        });
            });
        };
        askSend(text, *token, turnID,
                [text, token, turnID, settle](std::optional<QJsonObject> json, int code) {
                    // Code 0 means that no HTTP answer came. The repeat goes straight to settle,
                    // so a second 0 is not repeated again.
                    if (code == 0) {
                        askSend(text, *token, turnID, settle);
                        return;
                    }
                    settle(json, code);
                });
    });
}

AskTurn decode(const QJsonObject &json, const QString &asked)
{
    const QJsonValue ok = json.value(QLatin1String("ok"));
    // Only a real Boolean true counts; the text "true" or the number 1 takes the failure path
    // below.
    if (ok.isBool() && ok.toBool()) {
        const QJsonValue sayValue = json.value(QLatin1String("say"));
        const QString say = sayValue.isString() ? sayValue.toString() : QString();
        const QJsonValue kind = json.value(QLatin1String("kind"));
        const QString raw = kind.isString() ? kind.toString() : QString();
        // A create turn carries the asked words themselves as its last argument, not text from the
        // reply.
        if (raw == QLatin1String("create"))
            return AskTurn(asked, AskTurn::Kind::create, say, QString(), asked);
        if (raw == QLatin1String("nav")) {
            const QJsonValue view = json.value(QLatin1String("view"));
            return AskTurn(asked, AskTurn::Kind::nav, say, view.isString() ? view.toString() : QString(),
                           QString());
        }
        if (raw == QLatin1String("refuse"))
            return AskTurn(asked, AskTurn::Kind::refuse, say, QString(), QString());
        // A missing or unknown kind also ends here as a plain answer, with a stock sentence when
        // say is empty or not a string.
        return AskTurn(asked, AskTurn::Kind::answer,
                       say.isEmpty() ? QStringLiteral("I don't have an answer for that yet.") : say,
                       QString(), QString());
    }
    const QJsonValue error = json.value(QLatin1String("error"));
    return askFailed(asked, error.isString() ? error.toString()
                                             : QStringLiteral("That did not go through. Try again."));
}

// Names are matched exactly, case included. An unknown name gives nothing, and so does the empty
// view that decode passes on when a reply names none.
std::optional<HomeMode> home(const QString &view)
{
    static const QList<QPair<QString, HomeMode>> table{
        {QStringLiteral("dayGridMonth"), {QStringLiteral("agenda"), true}},
        {QStringLiteral("timeGridWeek"), {QStringLiteral("agenda"), false}},
        {QStringLiteral("timeGridDay"), {QStringLiteral("duzeradez"), true}},
        {QStringLiteral("tesselAgenda"), {QStringLiteral("agenda"), true}},
        {QStringLiteral("multiMonthYear"), {QStringLiteral("year"), true}},
        {QStringLiteral("tesselQuarter"), {QStringLiteral("year"), true}},
    };
    for (const auto &[name, mode] : table)
        if (name == view) return mode;
    return std::nullopt;
}

} // namespace tessel::calendar::AskClient
