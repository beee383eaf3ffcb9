#pragma once

#include <QString>

namespace tessel {

// Short event sounds from the freedesktop sound theme, played through libcanberra on a thread of their
// own: loading the library, opening the sound device and reading the theme's file take tens of
// milliseconds at the first play, which the caller (an alert coming up) must not wait for. Without the
// library, a sound server or the sound, nothing plays and nothing is reported. Any thread; playing
// returns at once.
namespace EventSound {

// Plays the theme's sound for an event id ("message-new-instant").
void play(const QString &eventId, const QString &description = {});

} // namespace EventSound

} // namespace tessel
