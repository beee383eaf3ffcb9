#include "menubar/kit/SafeLink.h"

namespace tessel::menubar {

std::optional<QUrl> SafeLink::https(const JoinLink &link)
{
    const QUrl url(link.url, QUrl::StrictMode);
    if (link.url.isEmpty() || !url.isValid()) return std::nullopt;
    // The scheme exactly as written: only https opens.
    if (link.url.section(u':', 0, 0) != QStringLiteral("https") || url.scheme() != QStringLiteral("https"))
        return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    return url;
}

} // namespace tessel::menubar
