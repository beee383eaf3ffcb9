#pragma once

#include "calendar/model/EventRecord.h"
#include "kits/ai/NimbrelAITransport.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tessel {
class NimbrelAI;
}

namespace tessel::calendar {

// The address suggestions' rules: the write check the calendar writer asks before it sets a found
// address, and the one AI gateway client the calendar window's features share.
namespace AddressSuggest {
// A found address for a place.
struct Suggestion
{
    QString name;
    QString address;
    double confidence = 0;
    QString source;
    double lat = 0;
    double lon = 0;
    QDateTime at;
    // "Name, address", or the address alone when it already begins with the name.
    [[nodiscard]] QString full() const
    {
        if (name.isEmpty() || address.startsWith(name)) return address;
        return name + QStringLiteral(", ") + address;
    }
    bool operator==(const Suggestion &) const = default;
};

// The event exists, its calendar exists and takes changes, its organizer (when it has one) is
// the user, and no attendee but the user is invited.
[[nodiscard]] bool canWrite(const std::optional<EventRecord> &event);

// The gateway's product key this build was made with (the CMake option "NimbrelAIProductKey");
// empty when none was given.
[[nodiscard]] QString productKey();
// This installation's end-user id, "ti-" and a lower-case UUID, made once and kept under
// "tiveris.address.install".
[[nodiscard]] QString installID();
// The shared AI gateway client, made on first use: the gateway at `ServiceEndpoints::ai()`, the product
// key, the install id, an 8-second default budget. Without a product key it sends through `GatewayOff`,
// so every gateway attempt falls back. Main thread.
[[nodiscard]] const NimbrelAI &client();

// A transport whose every send fails (on a later turn of the loop) with its own error, "Off".
class GatewayOff : public NimbrelAITransport
{
public:
    static constexpr const char *offName = "Off";
    NimbrelAICancel send(const NimbrelAIHttpRequest &request,
                         std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done) override;
};
} // namespace AddressSuggest

} // namespace tessel::calendar
