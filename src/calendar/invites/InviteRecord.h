#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tessel::calendar {

// What the invitations keep in the standard user defaults: the answers remembered here (by store key:
// the raw answer, the moment in seconds since 1970, the share key), the answer log (newest 50 lines)
// and the two counters. Test runs (fixture or dry run) remember under "rsvp.answered.qa", never in the
// person's own record. Main thread.
namespace InviteRecord {
inline constexpr const char *answeredKey = "rsvp.answered";
inline constexpr const char *answeredQAKey = "rsvp.answered.qa";
inline constexpr const char *logKey = "rsvp.log";
inline constexpr const char *sentKey = "rsvp.sent";
inline constexpr const char *heldKey = "rsvp.held";
inline constexpr int logLines = 50;
inline constexpr double keepSeconds = 1209600; // 14 days

// The remembered answers of a mode, dropping entries whose moment is 14 days old or older (an
// unreadable moment counts as 0). A stored value of the wrong shape reads as empty. Writes nothing.
[[nodiscard]] QHash<QString, QStringList> read(bool qa);
// Remembers an answer now under the store key and writes the pruned record back.
void remember(bool qa, const QString &storeKey, const QString &raw, const QString &share);
// Appends "<UTC time with whole seconds>Z <text>" to the log, keeping the newest 50 lines.
void log(const QString &text);
[[nodiscard]] QStringList lines();
[[nodiscard]] qint64 sent();
[[nodiscard]] qint64 held();
void countSent();
void countHeld();
// "-resetQA": removes the test runs' keys, in this order; the real record and "rsvp.sent" stay.
[[nodiscard]] const QStringList &resetKeys();
void resetQA();
} // namespace InviteRecord

} // namespace tessel::calendar
