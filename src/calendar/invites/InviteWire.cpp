/*
 * Turns the invitation service's JSON into invitations, account problems and dates, and sends the
 * reads and answers that go with them. `get` and `post` both take their address from `endpoint`
 * and their bearer header from `inviteRequest`, and pass bodies through `inviteObject`, so `done`
 * receives a JSON object or none. `invites` and `problems` then read such an object row by row,
 * with `parseDate` and `link` judging the texts inside an invitation. The one state kept here is
 * the pair of deadlines, looked up afresh as each request starts.
 */
#include "calendar/invites/InviteWire.h"

#include "calendar/alerts/HandledSync.h"
#include "engine/IsoDate.h"
#include "platform/TextCut.h"
#include "platform/WebCall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTextBoundaryFinder>

namespace tessel::calendar::InviteWire {

namespace {

qsizetype inviteGraphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and answers -1 past the end, so an empty text counts 0, and a letter
    // with its combining accent counts 1.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// A decimal integer as the day path reads it: an optional sign and digits, nothing else.
std::optional<int> inviteDayNumber(const QString &piece)
{
    qsizetype i = 0;
    if (i < piece.size() && (piece.at(i) == u'+' || piece.at(i) == u'-')) ++i;
    if (i == piece.size()) return std::nullopt;
    // `toInt` alone would also take surrounding blanks, hence the digit check first. A number too
    // large for an int passes this loop and fails below.
    for (qsizetype j = i; j < piece.size(); ++j)
        if (piece.at(j) < u'0' || piece.at(j) > u'9') return std::nullopt;
    bool ok = false;
    const int value = piece.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<QJsonObject> inviteObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A bare array is valid JSON but is refused, since the readers below look values up by key.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

QNetworkRequest inviteRequest(const QString &path, const QString &token)
{
    QNetworkRequest request(endpoint(path));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return request;
}

// Hands out a reference to the one static value, so the setter writes what `readTimeout` later
// reads.
int &inviteReadLimit()
{
    static int limit = readTimeoutMs;
    return limit;
}

int &inviteAnswerLimit()
{
    static int limit = answerTimeoutMs;
    return limit;
}

} // namespace

void setTimeoutsForTesting(int readMs, int answerMs)
{
    // Each limit falls back on its own: (50, 0) shortens reads to 50 ms and restores the answer
    // deadline. Requests already started keep the budget they were given.
    inviteReadLimit() = readMs > 0 ? readMs : readTimeoutMs;
    inviteAnswerLimit() = answerMs > 0 ? answerMs : answerTimeoutMs;
}

int readTimeout()
{
    return inviteReadLimit();
}

int answerTimeout()
{
    return inviteAnswerLimit();
}

QUrl endpoint(const QString &path)
{
    QUrl url = HandledSync::base();
    QString joined = url.path();
    // A base path of "/app" becomes "/app/api/calendar/suite"; a base without a path gains its
    // leading slash here too.
    if (!joined.endsWith(QLatin1Char('/'))) joined += QLatin1Char('/');
    url.setPath(joined + path);
    return url;
}

void get(const QString &path, const QString &token, std::function<void(const Result &)> done)
{
    WebCall::send(HandledSync::session(), inviteRequest(path, token), "GET", QByteArray(),
                  WebCall::Budget{0, readTimeout()}, &HandledSync::session(),
                  [done](const WebAnswer &answer) {
                      Result result;
                      result.code = answer.http ? answer.status : 0;
                      if (result.code == 401) HandledSync::clearSession();
                      // A 200 whose body is not an object leaves `json` empty beside code 200, so
                      // a caller has to look at both.
                      if (result.code == 200) result.json = inviteObject(answer.body);
                      done(result);
                  });
}

// Unlike in `get`, a 401 does not touch the web session here, and the body is read at any status,
// so JSON sent with a refusal reaches `done` as well.
void post(const Invite &invite, RSVP answer, const QString &token, std::function<void(const Posted &)> done)
{
    QNetworkRequest request = inviteRequest(QString::fromLatin1(rsvpPath), token);
    request.setRawHeader("Content-Type", "application/json");
    const QJsonObject body{{QStringLiteral("id"), invite.id},
                           {QStringLiteral("calendarId"), invite.calendarId},
                           {QStringLiteral("response"), answer.rawValue()}};
    WebCall::send(HandledSync::session(), request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact),
                  WebCall::Budget{0, answerTimeout()}, &HandledSync::session(),
                  [done](const WebAnswer &reply) {
                      Posted posted;
                      // A transfer that ended without an HTTP status did not complete.
                      posted.completed = reply.http && reply.status != 0;
                      posted.code = posted.completed ? reply.status : 0;
                      posted.json = inviteObject(reply.body);
                      done(posted);
                  });
}

std::optional<QDateTime> parseDate(const QString &text, bool allDay)
{
    // Ten graphemes mark a bare day when `allDay` is not set. With `allDay` a longer text is cut
    // to its first ten, so "2026-03-05T09:00:00Z" reads as 5 March.
    if (allDay || inviteGraphemes(text) == 10) {
        QList<int> numbers;
        const QStringList pieces = TextCut::prefix(text, 10).split(QLatin1Char('-'), Qt::SkipEmptyParts);
        for (const QString &piece : pieces)
            if (const auto number = inviteDayNumber(piece)) numbers.append(*number);
        // Pieces that are not numbers were left out above, so "2026-xx-05" arrives with two and is
        // refused.
        if (numbers.size() != 3) return std::nullopt;
        // Months and days past their range roll over, as the calendar's own arithmetic does.
        const QDate day = QDate(numbers[0], 1, 1).addMonths(numbers[1] - 1).addDays(numbers[2] - 1);
        // "2026-02-30" has become 1 February plus 29 days, which is 2 March 2026. QDate has no
        // year 0, so such a text ends here as invalid.
        if (!day.isValid()) return std::nullopt;
        // Where a clock change skips midnight, this gives the first moment that day has.
        return day.startOfDay(Qt::LocalTime);
    }
    const auto instant = IsoDate::parseDate(QVariant(text));
    if (!instant) return std::nullopt;
    return *instant;
}

std::optional<QUrl> link(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // The host check turns away relative texts and "mailto:" addresses, which can be valid URLs.
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) return std::nullopt;
    return url;
}

std::optional<Invite> invite(const QJsonObject &row)
{
    const QJsonValue id = row.value(QStringLiteral("id"));
    const QJsonValue calendarId = row.value(QStringLiteral("calendarId"));
    const QJsonValue start = row.value(QStringLiteral("start"));
    if (!id.isString() || !calendarId.isString() || !start.isString()) return std::nullopt;
    const QJsonValue allDayValue = row.value(QStringLiteral("allDay"));
    const bool allDay = allDayValue.isBool() && allDayValue.toBool();
    // `allDay` is read before the start because it decides how the start text is parsed.
    const auto when = parseDate(start.toString(), allDay);
    if (!when) return std::nullopt;

    Invite result;
    result.id = id.toString();
    result.calendarId = calendarId.toString();
    const QJsonValue title = row.value(QStringLiteral("title"));
    result.title =
        title.isString() && !title.toString().isEmpty() ? title.toString() : QStringLiteral("Invitation");
    result.start = *when;
    result.allDay = allDay;
    const QJsonValue place = row.value(QStringLiteral("where"));
    result.place = place.isString() ? place.toString() : QString();
    const QJsonValue series = row.value(QStringLiteral("series"));
    result.series = series.isBool() && series.toBool();
    const QJsonValue reply = row.value(QStringLiteral("reply"));
    result.reply = reply.isBool() && reply.toBool();
    const QJsonValue address = row.value(QStringLiteral("link"));
    // An unusable link leaves the invitation without one; the row itself is kept.
    if (address.isString()) result.link = link(address.toString());
    return result;
}

std::optional<QList<Invite>> invites(const QJsonObject &suite)
{
    const QJsonValue rows = suite.value(QStringLiteral("invites"));
    if (!rows.isArray()) return std::nullopt;
    QList<Invite> found;
    for (const QJsonValue &row : rows.toArray()) {
        // A non-object entry spoils the whole list, while an object lacking a required field costs
        // only itself: three rows, one without "start", give two.
        if (!row.isObject()) return std::nullopt;
        if (auto read = invite(row.toObject())) found.append(*read);
    }
    return found;
}

std::optional<QList<SyncProblem>> problems(const QJsonObject &accounts)
{
    const QJsonValue extra = accounts.value(QStringLiteral("extra"));
    if (!extra.isArray()) return std::nullopt;
    QList<SyncProblem> found;
    for (const QJsonValue &entry : extra.toArray()) {
        if (!entry.isObject()) return std::nullopt;
        const QJsonObject object = entry.toObject();
        const QJsonValue needs = object.value(QStringLiteral("needsReconnect"));
        const QJsonValue account = object.value(QStringLiteral("account"));
        // Accounts in good order are passed over, so an empty list means nothing to reconnect,
        // which differs from none.
        if (needs.isBool() && needs.toBool() && account.isString()) found.append({account.toString()});
    }
    return found;
}

} // namespace tessel::calendar::InviteWire
