#include "kits/feedback/Feedback.h"

#include <QMutex>

namespace tessel::Feedback {

namespace {
QMutex &feedbackCallsLock()
{
    static QMutex lock;
    return lock;
}
QList<Call> &feedbackCalls()
{
    static QList<Call> calls;
    return calls;
}
void feedbackAdd(const Call &call)
{
    QMutexLocker lock(&feedbackCallsLock());
    feedbackCalls().append(call);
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
    QMutexLocker lock(&feedbackCallsLock());
    return feedbackCalls();
}

void clearRecorded()
{
    QMutexLocker lock(&feedbackCallsLock());
    feedbackCalls().clear();
}

} // namespace tessel::Feedback
