#pragma once

#include "calendar/assistant/AddressSuggestion.h"
#include "calendar/model/EventRecord.h"
#include "kits/ai/NimbrelAITransport.h"
#include "platform/Places.h"
#include "platform/PositionSource.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace tessel {
class NimbrelAI;
}

namespace tessel::calendar {

// The assistant's address rules: the place search and its candidates, the rule pick and its
// confidence, the worldwide one-of-a-kind test, the AI pick through the shared client and its
// confidence, the one address written in an event's own notes or link, the display form of a result,
// the write check the calendar writer asks before it sets a found address, and the one AI gateway
// client the calendar window's features share. No state beyond constants and that client.
namespace AddressSuggest {

// One place-search result with a street address.
struct Candidate
{
    QString name;
    QString address;
    double lat = 0;
    double lon = 0;
    friend bool operator==(const Candidate &, const Candidate &) = default;
};

// The model's answer: a candidate key ("k0") or "none", and how sure it is. Both keys required.
struct Pick
{
    QString pick;
    double confidence = 0;
    [[nodiscard]] static std::optional<Pick> fromJson(const QJsonValue &value);
    friend bool operator==(const Pick &, const Pick &) = default;
};

// An accepted AI pick: the candidate, the model's confidence (at most 0.99) and "ai" or "on-device".
struct ModelChoice
{
    Candidate candidate;
    double confidence = 0;
    QString source;
};

inline constexpr double farMeters = 100000;
inline constexpr double primaryConfidence = 0.99;
inline constexpr double suggestionCeiling = 0.98;
inline constexpr double regionMeters = 80000;
inline constexpr double uniqueMeters = 1000;
inline constexpr int candidateLimit = 5;
inline constexpr int searchBudgetMs = 10000;
[[nodiscard]] const QSet<QString> &primarySources();
[[nodiscard]] const QSet<QString> &genericWords();
// The instructions of the AI pick (425 characters).
[[nodiscard]] QString system();

// The place tests of the event-kind rules.
[[nodiscard]] bool isVague(const QString &place);
[[nodiscard]] QString norm(const QString &text);
[[nodiscard]] const QSet<QString> &personal();

// The address text of a place: "number street", the city, "state ZIP", the present ones joined by ", ".
[[nodiscard]] QString address(const PlaceItem &item);
// The first five items, less those without a street or an address.
[[nodiscard]] QList<Candidate> candidatesFrom(const QList<PlaceItem> &items);
// The place search for the place as typed (addresses and points of interest, in an 80 km square
// around `near` when given), 10 s at most: the candidates, an empty list when nothing was found, none
// when the search failed. Delivered on the main thread unless `context` went first.
void candidates(const QString &place, const std::optional<GeoLocation> &near, const QObject *context,
                std::function<void(std::optional<QList<Candidate>>)> done);

[[nodiscard]] std::optional<Candidate> rulesPick(const QString &place, const QList<Candidate> &candidates);
[[nodiscard]] double rulesConfidence(const QString &place, const Candidate &pick, qsizetype among,
                                     const std::optional<GeoLocation> &here);
// Whether exactly one item is named as the place, and it lies within 1000 m of the pick.
[[nodiscard]] bool uniqueAmong(const QString &place, const Candidate &pick, const QList<PlaceItem> &items);
// A points-of-interest search with no region; none when it failed.
void uniqueWorldwide(const QString &place, const Candidate &pick, const QObject *context,
                     std::function<void(std::optional<bool>)> done);

// The AI pick's user text: {"candidates":[{"address","key","name"}…],"event_title","place"}, sorted,
// compact, "/" as "\/".
[[nodiscard]] QString modelPayload(const QString &title, const QString &place,
                                   const QList<Candidate> &candidates);
[[nodiscard]] std::optional<qsizetype> resolvePick(const QString &pick, const QString &place,
                                                   const QList<Candidate> &candidates);
[[nodiscard]] bool sharesAWord(const QString &place, const Candidate &candidate);
[[nodiscard]] double modelConfidence(double confidence, const QString &place, const Candidate &pick,
                                     const std::optional<GeoLocation> &here);
// Asks `ai` to pick among the candidates; again through the gateway alone when the first answer is not
// taken and the client has a product key. No candidates: none at once, no request.
void modelPick(const QString &title, const QString &place, const QList<Candidate> &candidates,
               const NimbrelAI &ai, const QObject *context,
               std::function<void(std::optional<ModelChoice>)> done);

// The one street address written in the text (notes and link joined by a newline); none for no
// address or for two different ones.
[[nodiscard]] std::optional<QString> addressFromInvite(const QString &text);
// Only a found result from the event's own text or a one-of-a-kind place, 0.99 sure, writes itself.
[[nodiscard]] bool writesItself(const Suggestion &suggestion);

// The event exists, its calendar exists and takes changes, its organizer (when it has one) is
// the user, and no attendee but the user is invited.
[[nodiscard]] bool canWrite(const std::optional<EventRecord> &event);

// The gateway's product key this build was made with (the CMake option "NimbrelAIProductKey");
// empty when none was given.
[[nodiscard]] QString productKey();
// This installation's end-user id, "ti-" and a lower-case UUID, made once and kept under
// "tiveris.address.install".
[[nodiscard]] QString installID();
// The shared AI gateway client, made on first use: the gateway at `ServiceEndpoints::ai()`, the product
// key, the install id, an 8-second default budget. Without a product key it sends through `GatewayOff`,
// so every gateway attempt falls back. Main thread.
[[nodiscard]] const NimbrelAI &client();
// The manager the place searches go through (made on first use; no cookies, no cache).
[[nodiscard]] QNetworkAccessManager &placesManager();

// A transport whose every send fails (on a later turn of the loop) with its own error, "Off".
class GatewayOff : public NimbrelAITransport
{
public:
    static constexpr const char *offName = "Off";
    NimbrelAICancel send(const NimbrelAIHttpRequest &request,
                         std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done) override;
};
} // namespace AddressSuggest

} // namespace tessel::calendar
