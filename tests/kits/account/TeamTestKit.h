#pragma once

// Helpers shared by the team client's tests: catching an asynchronous answer, reading a recorded
// request's JSON body, and printing the team's errors when a comparison fails.

#include "AccountTestKit.h"
#include "kits/account/KestranoTeamError.h"
#include "support/FakeServer.h"

#include <QJsonDocument>
#include <QTest>

#include <memory>
#include <optional>

namespace tessel::test {

// The answers one team call handed its caller.
template <typename T> struct TeamAnswers
{
    int count = 0;
    std::optional<KestranoTeam::Result<T>> last;
    bool onMainThread = true;

    [[nodiscard]] bool ok() const { return last && last->ok(); }
    [[nodiscard]] const T &value() const { return last->value(); }
    [[nodiscard]] KestranoTeam::TeamError error() const
    {
        return last && !last->ok() ? last->error() : KestranoTeam::TeamError::server(-1);
    }
};

template <typename T>
std::function<void(KestranoTeam::Result<T>)> catchInto(const std::shared_ptr<TeamAnswers<T>> &answers)
{
    return [answers](KestranoTeam::Result<T> result) {
        ++answers->count;
        answers->last.emplace(std::move(result));
        answers->onMainThread = answers->onMainThread && QThread::currentThread() == qApp->thread();
    };
}

// Runs `start` with a catcher and waits for its one answer (and a moment more, so a second would show).
template <typename T>
std::shared_ptr<TeamAnswers<T>>
awaitTeam(const std::function<void(std::function<void(KestranoTeam::Result<T>)>)> &start)
{
    auto answers = std::make_shared<TeamAnswers<T>>();
    start(catchInto(answers));
    (void)waitUntil([&] { return answers->count > 0; });
    drainMain();
    return answers;
}

inline QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

inline QString describeTeamError(const KestranoTeam::TeamError &error)
{
    QStringList orgs;
    for (const auto &org : error.orgs)
        orgs << org.id;
    return QStringLiteral("TeamError(kind %1, status %2, text \"%3\", orgs [%4])")
        .arg(int(error.kind))
        .arg(error.status)
        .arg(error.text, orgs.join(QLatin1Char(',')));
}

} // namespace tessel::test

namespace tessel::KestranoTeam {
// QCOMPARE prints the two errors when they differ.
inline char *toString(const TeamError &error)
{
    return QTest::toString(test::describeTeamError(error));
}
} // namespace tessel::KestranoTeam
