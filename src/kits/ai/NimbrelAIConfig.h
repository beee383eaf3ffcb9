#pragma once

#include <QString>
#include <QUrl>

namespace tessel {

// Where and as whom the AI client speaks: the gateway's base address (request paths are appended as
// path components), the product's key (sent as a bearer token), this installation's opaque end-user id
// and the time budget of a request that names none. Every field may be changed.
struct NimbrelAIConfig
{
    static constexpr double defaultTimeoutSeconds = 8;

    QUrl gatewayURL;
    QString productKey;
    QString endUser;
    double defaultTimeout = defaultTimeoutSeconds; // seconds
};

} // namespace tessel
