#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace tessel::KestranoTeam {

// One organisation of the member on the account service, as the hub lists it.
struct TeamOrg
{
    QString id;
    QString name;
    QString role; // "owner", "admin", "member" or another text of the hub's

    // Exactly "owner" or "admin"; letter case counts.
    [[nodiscard]] bool isAdmin() const;
    // Its own coded form: "id", "name", "role"; all three required on reading.
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static std::optional<TeamOrg> fromJson(const QJsonObject &object);
    bool operator==(const TeamOrg &) const = default;
};

// The one failure of every team call: settings layers, team apps and member requests.
struct TeamError
{
    enum class Kind {
        server,        // an unaccepted status, or an accepted one whose body is no JSON object
        chooseTeam,    // a member request must name one of `orgs`
        refused,       // a member request refused with the hub's `text`
        notSignedIn,   // no bearer token and no sync token
        unauthorized,  // 401
        notAnAdmin,    // 403
        noActiveSeats, // 402
        network,       // no URL, a failed transfer, or no HTTP answer
        noTeam,        // a member request of someone on no team
    };
    Kind kind = Kind::network;
    int status = 0;      // server
    QList<TeamOrg> orgs; // chooseTeam
    QString text;        // refused

    [[nodiscard]] static TeamError server(int status) { return {Kind::server, status, {}, {}}; }
    [[nodiscard]] static TeamError chooseTeam(QList<TeamOrg> orgs) { return {Kind::chooseTeam, 0, orgs, {}}; }
    [[nodiscard]] static TeamError refused(const QString &text) { return {Kind::refused, 0, {}, text}; }
    [[nodiscard]] static TeamError of(Kind kind) { return {kind, 0, {}, {}}; }
    bool operator==(const TeamError &) const = default;
};

// What an asynchronous team call hands its caller: the value, or the error in its place.
template <typename T> class Result
{
public:
    Result(T value) : m_answer(std::in_place_index<0>, std::move(value)) {}
    Result(TeamError error) : m_answer(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] bool ok() const { return m_answer.index() == 0; }
    // Only when ok().
    [[nodiscard]] const T &value() const { return std::get<0>(m_answer); }
    // Only when not ok().
    [[nodiscard]] const TeamError &error() const { return std::get<1>(m_answer); }

private:
    std::variant<T, TeamError> m_answer;
};

// A call that answers nothing on success.
struct Done
{
    bool operator==(const Done &) const = default;
};

} // namespace tessel::KestranoTeam
