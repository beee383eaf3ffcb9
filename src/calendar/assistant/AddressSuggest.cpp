#include "calendar/assistant/AddressSuggest.h"

#include "kits/ai/NimbrelAI.h"
#include "platform/Defaults.h"
#include "platform/ServiceEndpoints.h"

#include <QTimer>
#include <QUuid>

#include <memory>

namespace tessel::calendar::AddressSuggest {

namespace {
constexpr const char *addressSuggestInstallKey = "tiveris.address.install";
} // namespace

bool canWrite(const std::optional<EventRecord> &event)
{
    if (!event || event->calendar.id.isEmpty() || event->calendar.readOnly) return false;
    if (event->organizer && !event->organizer->isCurrentUser) return false;
    for (const Participant &p : event->attendees) {
        if (!p.isCurrentUser) return false;
    }
    return true;
}

QString productKey()
{
#ifdef TESSEL_AI_PRODUCT_KEY
    return QStringLiteral(TESSEL_AI_PRODUCT_KEY);
#else
    return {};
#endif
}

QString installID()
{
    Defaults &defaults = Defaults::standard();
    if (const std::optional<QString> stored = defaults.stringValue(QLatin1String(addressSuggestInstallKey)))
        return *stored;
    const QString made = QStringLiteral("ti-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    defaults.setValue(QLatin1String(addressSuggestInstallKey), made);
    return made;
}

const NimbrelAI &client()
{
    static const NimbrelAI *shared = [] {
        NimbrelAIConfig config;
        config.gatewayURL = QUrl(ServiceEndpoints::ai());
        config.productKey = productKey();
        config.endUser = installID();
        config.defaultTimeout = NimbrelAIConfig::defaultTimeoutSeconds;
        std::shared_ptr<NimbrelAITransport> transport;
        if (config.productKey.isEmpty())
            transport = std::make_shared<GatewayOff>();
        else
            transport = std::make_shared<URLSessionTransport>();
        return new NimbrelAI(config, transport);
    }();
    return *shared;
}

NimbrelAICancel GatewayOff::send(const NimbrelAIHttpRequest &,
                                 std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done)
{
    auto cancelled = std::make_shared<bool>(false);
    QTimer::singleShot(0, [cancelled, done = std::move(done)] {
        if (!*cancelled) done(NimbrelAIError::other(QString::fromLatin1(offName)));
    });
    return [cancelled] { *cancelled = true; };
}

} // namespace tessel::calendar::AddressSuggest
