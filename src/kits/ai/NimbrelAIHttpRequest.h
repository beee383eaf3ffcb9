#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

namespace tessel {

// One HTTP request to the AI gateway as the client builds it and a transport sends it. `timeoutSeconds`
// is the request's own time-out, which the transport hands to its HTTP library.
struct NimbrelAIHttpRequest
{
    QUrl url;
    QByteArray method = "POST";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    double timeoutSeconds = 1;

    // The value of the named header (names compare without case), or a null array.
    [[nodiscard]] QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        return {};
    }
};

} // namespace tessel
