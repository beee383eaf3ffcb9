#pragma once

#include <QString>

#include <optional>

namespace tessel {

// Whether the default input device is recording: the Linux reading of "the microphone is in use" that
// the meeting alerts take as a call in progress. Only the default input counts: another program
// recording from another source (a second microphone, a monitor of an output) does not. Each reading
// runs the sound server's client and waits for it, so it belongs on a worker thread
// (`MicrophoneWatch`); the functions themselves keep no state and may run on any thread.
namespace Microphone {

// The sound server's answer when one answers (PulseAudio, or PipeWire through its PulseAudio
// service), else the ALSA default capture device's. Errors read as not in use.
[[nodiscard]] bool inUse();

// True when the sound server's default source is a real input (not a monitor of an output) with an
// uncorked capture stream on it; false when there is no default source; nothing when no server
// answered (no `pactl`, no server, an answer that is not JSON).
[[nodiscard]] std::optional<bool> serverCaptureRunning();

// True when a substream of ALSA's default capture device under `root` ("/proc/asound" by default) is
// in state RUNNING. The default device is the card that ALSA_PCM_CARD, else ALSA_CARD, names (a
// number or a card's id), else card 0, and the device ALSA_PCM_DEVICE names, else device 0.
[[nodiscard]] bool alsaCaptureRunning(const QString &root = QStringLiteral("/proc/asound"));

} // namespace Microphone

} // namespace tessel
