#pragma once

#include <QString>

#include <optional>

namespace tessel {

// Whether something is recording from a microphone: the Linux reading of "the microphone is in use"
// that the meeting alerts take as a call in progress. Any capture stream counts, not only one on the
// default input. Asked synchronously on the main thread, at most once a second; never cached.
namespace Microphone {

// The sound server's answer when one answers (PulseAudio, or PipeWire through its PulseAudio
// service), else the ALSA devices'. Errors read as not in use.
[[nodiscard]] bool inUse();

// True when the sound server has an uncorked capture stream on a source that is not a monitor of an
// output; nothing when no server answered (no `pactl`, no server, an answer that is not JSON).
[[nodiscard]] std::optional<bool> serverCaptureRunning();

// True when an ALSA capture substream under `root` ("/proc/asound" by default) is in state RUNNING.
[[nodiscard]] bool alsaCaptureRunning(const QString &root = QStringLiteral("/proc/asound"));

} // namespace Microphone

} // namespace tessel
