#pragma once

#include "kits/ai/NimbrelAITransport.h"

#include <QPointer>

class QNetworkAccessManager;

namespace tessel {

// The AI client's transport over QtNetwork. It sends through the session it was made with, else the
// kit's shared session (given at start-up, made by WebCall::makeManager: no cookies, no cache), else
// one it makes on first use. Every HTTP answer comes back as body and status; an answer without an HTTP
// status fails as "badServerResponse"; the request's time-out is the reply's transfer time-out and its
// expiry fails as a time-out. Errors carry the QNetworkReply error's name ("RemoteHostClosedError").
// No retry. Used on the thread that owns the session.
class URLSessionTransport : public NimbrelAITransport
{
public:
    explicit URLSessionTransport(QNetworkAccessManager *session = nullptr);

    // The session every transport made without one sends through; the kit keeps the pointer only.
    static void setSharedSession(QNetworkAccessManager *session);

    NimbrelAICancel send(const NimbrelAIHttpRequest &request,
                         std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done) override;

private:
    [[nodiscard]] QNetworkAccessManager *session() const;

    QPointer<QNetworkAccessManager> m_session;
};

} // namespace tessel
