#pragma once

#include "calendar/assistant/AskTurn.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace tessel::calendar {

// Carries one typed question to the product web service (POST "api/voice/command" with the window's
// web session, the words and the system zone) and turns whatever comes back into one `AskTurn`: an
// answer, an event to add, a view to open, a refusal, or a failure sentence. A transfer that got no
// answer is sent once more at once; a refused session is cleared and minted again once. It never
// fails and never shows anything; it also names the home view's mode for a web calendar view.
//
// The web session lives above the assistant: the window installs it as `Session` at start-up; until
// then every question fails with the sign-in sentence. Main thread: answers come back there.
namespace AskClient {

inline constexpr const char *path = "api/voice/command";
inline constexpr int attemptMs = 15000;

struct Session
{
    std::function<QUrl()> base;
    std::function<void(std::function<void(std::optional<QString>)>)> sessionToken;
    std::function<void()> clearSession;
    std::function<QNetworkAccessManager *()> manager;
};
void setSession(Session session);

// The sentences of the failures.
[[nodiscard]] QString signInSentence();
[[nodiscard]] QString connectionSentence();

// The whole exchange for `text` (sent as given); `done` runs once, on a later turn of the loop. A
// question that outlives its asker still runs to its end.
void ask(const QString &text, std::function<void(AskTurn)> done);
// An answer body as a turn.
[[nodiscard]] AskTurn decode(const QJsonObject &json, const QString &asked);

// The home view's mode and expanded flag for a web calendar view name, compared exactly.
struct HomeMode
{
    QString mode;
    bool expanded = false;
    friend bool operator==(const HomeMode &, const HomeMode &) = default;
};
[[nodiscard]] std::optional<HomeMode> home(const QString &view);

} // namespace AskClient

} // namespace tessel::calendar
