#include "kits/feedback/Feedback.h"

#include "platform/Guarded.h"

namespace tessel::Feedback {

namespace {
Guarded<QList<Call>> &feedbackCalls()
{
    static Guarded<QList<Call>> calls;
    return calls;
}
void feedbackAdd(const Call &call)
{
    feedbackCalls().with([&call](QList<Call> &calls) { calls.append(call); });
}
} // namespace

void failed(const QString &feature, const std::optional<QString> &reason, const std::optional<Error> &error,
            const QString &event, const std::optional<QString> &account, int count)
{
    feedbackAdd({QStringLiteral("failed"), feature, reason, error, event, account, count});
}

void tried(const QString &feature)
{
    feedbackAdd({QStringLiteral("tried"), feature, {}, {}, {}, {}, 1});
}

void succeeded(const QString &feature)
{
    feedbackAdd({QStringLiteral("succeeded"), feature, {}, {}, {}, {}, 1});
}

QList<Call> recorded()
{
    return feedbackCalls().get();
}

void clearRecorded()
{
    feedbackCalls().with([](QList<Call> &calls) { calls.clear(); });
}

} // namespace tessel::Feedback
