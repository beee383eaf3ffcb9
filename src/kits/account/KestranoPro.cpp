#include "kits/account/KestranoPro.h"

#include "platform/CallLog.h"

namespace tessel::KestranoPro {

std::optional<QString> token()
{
    return std::nullopt;
}

bool handleBrowserCallback(const QUrl &url)
{
    CallLog::note(QStringLiteral("KestranoPro.handleBrowserCallback ") + url.scheme());
    return false;
}

} // namespace tessel::KestranoPro
