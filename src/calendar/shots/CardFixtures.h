#pragma once

#include "calendar/detail/EventCardPreview.h"
#include "calendar/store/CloudFill.h"

#include <QDateTime>
#include <QStringList>

namespace tessel::calendar {

// The seven fixed test events of the event-card screenshots, as the account feed would deliver them:
// one feed row per card state with all its facts, the card data shown instead of calendar data, and
// the calendar title and colour the card shows. Placeholder addresses and links sit on reserved
// example domains; each role keeps one value everywhere. Pure values; any thread.
namespace CardFixtures {
// The test account, the forum's calendar, the duplicate's own calendar and the forum's chair.
inline constexpr const char *testAddress = "test@example.com";
inline constexpr const char *forumAddress = "forum@example.org";
inline constexpr const char *secondAddress = "second@example.net";
inline constexpr const char *chairAddress = "chair@example.org";

inline constexpr const char *inviteLink = "https://example.com/invite/forum";
inline constexpr const char *screeningLink = "https://example.com/screening";
inline constexpr const char *webinarLink = "https://example.com/webinar";
inline constexpr const char *agendaLink = "https://example.com/agenda";
inline constexpr const char *menuLink = "https://example.com/menu";
inline constexpr const char *deckLink = "https://example.com/deck";
inline constexpr const char *reservationLink = "https://example.com/reservation";
inline constexpr const char *zoomLink = "https://zoom.us/j/0000000000";

// "invite", "optional", "solo", "allday", "links", "duplicate", "online".
[[nodiscard]] const QStringList &states();
// T: the start of tomorrow in local time; now when that cannot be formed.
[[nodiscard]] QDateTime base(const QDateTime &now = QDateTime::currentDateTime());
// The invitation's eleven guests, the organizer first.
[[nodiscard]] QList<CardGuest> guests();
// The feed row of a state (any other text: the invitation's), with times from `t`; `now` is the
// origin's time.
[[nodiscard]] CloudFill::Row row(const QString &state, const QDateTime &t, const QDateTime &now);
// The card data of a state (any other text: the invitation's).
[[nodiscard]] EventCardPreview preview(const QString &state);
// The calendar title and colour the card of a state shows.
[[nodiscard]] QString calendarTitle(const QString &state);
[[nodiscard]] quint32 color(const QString &state);
} // namespace CardFixtures

} // namespace tessel::calendar
