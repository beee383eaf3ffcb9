/*
 * Words an upload failure for the report and judges whether another try could help; `kind` picks
 * the case, so `status` matters only for `http` and `message` only for `transport`.
 */
#include "kits/feedback/FeedbackScreenshotUploadError.h"

namespace tessel::Feedback {

QString ScreenshotUploadError::summary() const
{
    switch (kind) {
    case Kind::http:
        return QStringLiteral("HTTP ") + QString::number(status);
    case Kind::transport:
        return QStringLiteral("network error (") + message + QLatin1Char(')');
    case Kind::notConfigured:
        return QStringLiteral("Feedback.appKey is not set");
    case Kind::badResponse:
        return QStringLiteral("the hub answered without a screenshot id");
    }
    return {};
}

bool ScreenshotUploadError::retryable() const
{
    switch (kind) {
    case Kind::http:
        // A 503 may pass on a second try, while a 404 is final.
        return status == 408 || status == 413 || status == 429 || status >= 500;
    case Kind::transport:
    case Kind::badResponse:
        return true;
    case Kind::notConfigured:
        return false;
    }
    return false;
}

} // namespace tessel::Feedback
