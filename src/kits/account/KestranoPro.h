#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tessel {

// The account client. Minimal for now: no session is stored, so there is no token, and no browser
// sign-in is ever pending, so no URL is taken as its return. The real client replaces this file.
namespace KestranoPro {
// The account token; absent when none is stored or it expires within 60 seconds.
[[nodiscard]] std::optional<QString> token();
// Finishes a pending browser sign-in from its URL-scheme return; false for anything else.
bool handleBrowserCallback(const QUrl &url);
} // namespace KestranoPro

} // namespace tessel
