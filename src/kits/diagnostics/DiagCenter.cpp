#include "kits/diagnostics/DiagCenter.h"

#include "platform/CallLog.h"

namespace tessel {

DiagCenter &DiagCenter::shared()
{
    static DiagCenter center;
    return center;
}

void DiagCenter::start()
{
    m_started = true;
    CallLog::note(QStringLiteral("DiagCenter.start"));
}

QString DiagCenter::grouped(const QString &code)
{
    if (code.size() != 8)
        return code;
    return code.left(4) + QLatin1Char('-') + code.mid(4);
}

} // namespace tessel
