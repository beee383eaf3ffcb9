/*
 * Reads the service's reply to a report into one of three outcomes, where anything that doesn't
 * fit the expected shape ends as `failed`. The two accessors give out the shared `text` only for
 * the kind it belongs to.
 */
#include "kits/feedback/FeedbackSendOutcome.h"

#include "platform/TextCut.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tessel::Feedback {

namespace {
// A member read as text: empty when absent or not text, trimmed of white space and line breaks.
QString sendOutcomeTrimmedText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString().trimmed() : QString();
}
} // namespace

SendOutcome SendOutcome::fromAnswer(int status, const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Even a 200 fails here when its body is empty or a JSON array.
    if (!document.isObject()) return failed();
    const QJsonObject object = document.object();
    if (status >= 200 && status <= 299) {
        const QJsonValue code = object.value(QStringLiteral("code"));
        return code.isString() ? sent(code.toString()) : failed();
    }
    if (status == 403) {
        const QJsonValue refusal = object.value(QStringLiteral("refusal"));
        // A 403 counts as the service's own refusal only with this non-empty marker.
        if (!refusal.isString() || refusal.toString().isEmpty()) return failed();
        QString reply = sendOutcomeTrimmedText(object, QStringLiteral("message"));
        // A `message` of blanks alone is trimmed to nothing, so `error` gets its turn.
        if (reply.isEmpty()) reply = sendOutcomeTrimmedText(object, QStringLiteral("error"));
        if (reply.isEmpty()) return failed();
        return refused(TextCut::prefix(reply, refusalCap));
    }
    return failed();
}

std::optional<QString> SendOutcome::code() const
{
    if (kind != Kind::sent) return std::nullopt;
    return text;
}

std::optional<QString> SendOutcome::refusal() const
{
    if (kind != Kind::refused) return std::nullopt;
    return text;
}

} // namespace tessel::Feedback
