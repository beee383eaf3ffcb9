#pragma once

#include "engine/JoinLink.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel::menubar {

// The one way a meeting's Join opens its link, wherever the button is (the tray panel, its agenda
// rows, an alert): the address goes to the desktop's opener, which waits on nothing, and when the join
// rule refused the link or nothing opened it (xdg-open finds no browser, also when it says so late),
// the person hears it through `notice`, with the link on the clipboard when only the opening failed.
// It also keeps which meetings the person joined in this run (a Join whose link opened), so a meeting
// under way reads "Rejoin" only after a join, never after its alert was merely dismissed; the record
// lives in memory and ends with the process. Main thread.
namespace JoinOpener {
// Opens `address`, the join rule's answer for `link` of the meeting that starts at `start` (nothing:
// the rule refused it). Once the desktop says it opened, that meeting counts as joined; an opening
// that failed, also late, leaves it not joined.
void join(const JoinLink &link, const std::optional<QUrl> &address, const QDateTime &start);
// Whether the person joined the meeting at `start` through `link` in this run.
[[nodiscard]] bool joined(const JoinLink &link, const QDateTime &start);
// Forgets every join of this run (a test starting afresh).
void forgetJoins();

// The notice for a join that could not open its link.
inline constexpr const char *joinFailedTitle = "Could not join the meeting";
[[nodiscard]] QString joinRefusedText(const JoinLink &link);
[[nodiscard]] QString joinUnopenedText(const JoinLink &link);

// What opens an address and then tells `done` whether it opened: the desktop's opener unless replaced
// (tests record instead).
using UrlOpener = std::function<void(const QUrl &url, std::function<void(bool opened)> done)>;
UrlOpener &urlOpener();
// Shows a short notice (title, text) to the person; the shell sets the tray's message or a desktop
// notification. Until then it goes to standard error.
std::function<void(const QString &, const QString &)> &notice();
} // namespace JoinOpener

} // namespace tessel::menubar
