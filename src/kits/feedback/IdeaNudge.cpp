#include "kits/feedback/IdeaNudge.h"

#include "platform/CallLog.h"

namespace tessel::IdeaNudge {

void recordSubmission(const QDateTime &now)
{
    CallLog::note(QStringLiteral("IdeaNudge.recordSubmission ") + QString::number(now.toSecsSinceEpoch()));
}

} // namespace tessel::IdeaNudge
