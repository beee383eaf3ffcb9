#pragma once

#include "engine/JoinLink.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tessel::menubar {

// The one way a meeting's Join opens its link, wherever the button is (the tray panel, its agenda
// rows, an alert): the address goes to the desktop's opener, which waits on nothing, and when the join
// rule refused the link or nothing opened it (xdg-open finds no browser, also when it says so late),
// the person hears it through `notice`, with the link on the clipboard when only the opening failed.
// Main thread.
namespace JoinOpener {
// Opens `address`, the join rule's answer for `link` (nothing: the rule refused it).
void join(const JoinLink &link, const std::optional<QUrl> &address);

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
