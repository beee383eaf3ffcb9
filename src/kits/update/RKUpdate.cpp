#include "kits/update/RKUpdate.h"

#include "platform/CallLog.h"

namespace tessel::RKUpdate {

namespace {
QString &rkUpdateAppKey()
{
    static QString key;
    return key;
}
} // namespace

QString appKey()
{
    return rkUpdateAppKey();
}

void setAppKey(const QString &key)
{
    rkUpdateAppKey() = key;
    CallLog::note(QStringLiteral("RKUpdate.appKey ") + key);
}

void start()
{
    CallLog::note(QStringLiteral("RKUpdate.start"));
}

void installPendingOnQuitIfAny()
{
    CallLog::note(QStringLiteral("RKUpdate.installPendingOnQuitIfAny"));
}

} // namespace tessel::RKUpdate
