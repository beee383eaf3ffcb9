#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessel::calendar {

// What an occurrence is to the user: a reminder to do something, a block of time kept for oneself,
// or a meeting with others.
enum class EventKind { reminder, block, meeting };

// The kind's stored text: "reminder", "block", "meeting".
[[nodiscard]] QString rawValue(EventKind kind);
// The kind of a stored text, compared exactly (case and all); none for any other text.
[[nodiscard]] std::optional<EventKind> eventKindFromRaw(const QString &raw);
// Every kind, in the order reminder, block, meeting.
[[nodiscard]] QList<EventKind> allEventKinds();

} // namespace tessel::calendar
