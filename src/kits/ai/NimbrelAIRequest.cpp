/*
 * Gives a request's loggable text, with the length of the user text standing in for the text
 * itself.
 */
#include "kits/ai/NimbrelAIRequest.h"

#include "platform/TextCut.h"

namespace tessel {

QString NimbrelAIRequest::description() const
{
    return QStringLiteral("NimbrelAIRequest(task: %1, consumer: %2, byok: %3, user: <%4 chars>)")
        .arg(task, consumer, userProviderKey ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(TextCut::length(user));
}

} // namespace tessel
