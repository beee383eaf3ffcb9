#pragma once

#include <QString>

namespace tessel {

// Short event sounds from the freedesktop sound theme, played through libcanberra, which is loaded
// at the first play. Without the library, a sound server or the sound, nothing plays and nothing is
// reported. Main thread; playing returns at once.
namespace EventSound {

// Plays the theme's sound for an event id ("message-new-instant"); false when it could not start.
bool play(const QString &eventId, const QString &description = {});

} // namespace EventSound

} // namespace tessel
