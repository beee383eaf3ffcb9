/*
 * Fills an AskClient session with callbacks that forward to HandledSync, so the base address,
 * token and network manager are looked up when a callback runs, not when it is installed.
 */
#include "calendar/shell/AssistantWiring.h"

#include "calendar/alerts/HandledSync.h"
#include "calendar/assistant/AskClient.h"

namespace tessel::calendar {

void AssistantWiring::install()
{
    AskClient::Session session;
    session.base = [] { return HandledSync::base(); };
    session.sessionToken = [](std::function<void(std::optional<QString>)> done) {
        HandledSync::sessionToken(std::move(done));
    };
    session.clearSession = [] { HandledSync::clearSession(); };
    session.manager = [] { return &HandledSync::session(); };
    AskClient::setSession(std::move(session));
}

} // namespace tessel::calendar
