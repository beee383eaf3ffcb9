/*
 * Sends one typed line to the web service and decodes the reply into an event reading. parse()
 * first obtains a session token, then posts the text and time zone as JSON, and hands a 200 reply
 * whose body is an object to decode(). A missing token or an unusable reply ends in an empty
 * answer, while a caller found gone gets none. decode() needs no network and checks the type of
 * the members it reads.
 */
#include "calendar/entry/ParseClient.h"

#include "calendar/alerts/HandledSync.h"
#include "calendar/entry/QuickParse.h"
#include "calendar/invites/InviteStore.h"
#include "platform/TextCut.h"
#include "platform/WebCall.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimeZone>

namespace tessel::calendar {

namespace {

QString parseClientZone()
{
    const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return id.isEmpty() ? QStringLiteral("UTC") : id;
}

// Strict on type: a missing member, a 1 or the text "true" all count as false.
bool parseClientFlag(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() && value.toBool();
}

} // namespace

void ParseClient::parse(const QString &text, const QObject *context, Answer done)
{
    const QPointer<const QObject> caller(context);
    // A QPointer reads null both for no context and for a destroyed one; this flag tells them
    // apart once the token arrives.
    const bool watched = context != nullptr;
    HandledSync::sessionToken([text, caller, watched, done](std::optional<QString> token) {
        if (watched && !caller) return;
        if (!token) {
            done(std::nullopt);
            return;
        }
        QNetworkRequest request(QUrl(HandledSync::base().toString() + QString::fromLatin1(path)));
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        const QJsonObject body{{QStringLiteral("text"), text},
                               {QStringLiteral("timezone"), parseClientZone()}};
        // With no caller to tie the request to, the session object takes that part.
        const QObject *guard = watched ? caller.data() : static_cast<QObject *>(&HandledSync::session());
        WebCall::send(HandledSync::session(), request, "POST",
                      QJsonDocument(body).toJson(QJsonDocument::Compact), WebCall::Budget{0, wholeTimeoutMs},
                      guard, [done](const WebAnswer &answer) {
                          if (!answer.http || answer.status != 200) {
                              done(std::nullopt);
                              return;
                          }
                          const QJsonDocument document = QJsonDocument::fromJson(answer.body);
                          done(document.isObject() ? decode(document.object()) : std::nullopt);
                      });
    });
}

std::optional<ParsedEvent> ParseClient::decode(const QJsonObject &answer)
{
    if (!parseClientFlag(answer, "ok")) return std::nullopt;
    const QJsonValue eventValue = answer.value(QLatin1String("event"));
    if (!eventValue.isObject()) return std::nullopt;
    const QJsonObject event = eventValue.toObject();
    const QJsonValue startText = event.value(QLatin1String("start"));
    const QJsonValue endText = event.value(QLatin1String("end"));
    if (!startText.isString() || !endText.isString()) return std::nullopt;

    ParsedEvent out;
    out.allDay = parseClientFlag(event, "allDay");
    // The all-day flag is read first because the parsing of both times takes it.
    const std::optional<QDateTime> start = InviteStore::parse(startText.toString(), out.allDay);
    const std::optional<QDateTime> end = InviteStore::parse(endText.toString(), out.allDay);
    if (!start || !end) return std::nullopt;
    out.start = *start;
    out.end = *end;
    // An end at or before the start refuses a timed reading, but an all-day one gets a new end one
    // calendar day after its start. Counting in the system zone lets that day last 23 or 25 hours
    // across a clock change; the fixed 86400 seconds serve only if that date is not valid.
    if (!(out.end > out.start)) {
        if (!out.allDay) return std::nullopt;
        const QDateTime next = out.start.toTimeZone(QTimeZone::systemTimeZone()).addDays(1);
        out.end = next.isValid() ? next : out.start.addSecs(86400);
    }
    const QJsonValue title = event.value(QLatin1String("title"));
    out.title = title.isString() ? TextCut::trimSpaces(title.toString()) : QString();
    // Reached for a title that is missing, not a text or only spaces.
    if (out.title.isEmpty()) out.title = QString::fromLatin1(QuickParse::newEventTitle);
    const QJsonValue place = event.value(QLatin1String("where"));
    out.place = place.isString() ? place.toString() : QString();
    out.timeAssumed = parseClientFlag(event, "meridiemAssumed");
    out.dateAssumed = parseClientFlag(event, "dateAssumed");
    // Any value other than "llm", or none at all, counts as the basic engine.
    const QJsonValue engine = answer.value(QLatin1String("engine"));
    out.engine = engine.isString() && engine.toString() == QLatin1String("llm") ? ParsedEvent::Engine::ai
                                                                                : ParsedEvent::Engine::basic;
    return out;
}

} // namespace tessel::calendar
