#pragma once

#include "engine/JoinLink.h"

#include <QUrl>

#include <optional>

namespace tessel::menubar {

// The one check every join link passes before anything opens it: a well-formed address whose scheme is
// written "https" and that names a host. The alerts' join rule starts from it, and an event row with no
// rule of its owner's opens what it lets through. A pure function; any thread.
class SafeLink
{
public:
    [[nodiscard]] static std::optional<QUrl> https(const JoinLink &link);
};

} // namespace tessel::menubar
