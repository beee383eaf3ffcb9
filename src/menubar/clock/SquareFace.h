#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace tessel::menubar {

struct ClockFace;
class ClockFormat;

// The tray face for hosts that give the icon a square (an XEmbed tray's 22 × 22 slot, every
// StatusNotifierItem host): what the wide face says, cut down to what a square can hold legibly.
// Around a meeting: the minutes to its start ("now" from the start on) on the countdown pill's
// colours; otherwise by the shown mode: the hour over the minutes ("clock"), today's date tile
// ("date") or the product mark ("mark"). Digits are drawn bold and as large as the square allows,
// their baselines on whole device pixels so they stay sharp at 1×. Stateless; main thread.
class SquareFace
{
public:
    // The side hosts give a tray icon, in logical pixels.
    static constexpr int side = 22;

    // The face at `side` logical pixels, drawn at `BarFont::ratio()`.
    [[nodiscard]] static QImage image(const ClockFace &face, const ClockFormat &format,
                                      int side = SquareFace::side);
    // The face at each size a host may pick: 16, 22, 32, 44 and 64 device pixels.
    [[nodiscard]] static QList<QImage> images(const ClockFace &face, const ClockFormat &format);

    // The two stacked lines of the clock face: the hour (24-hour when the format shows a 24-hour
    // hour, else 12-hour without padding) and the minutes, two digits.
    [[nodiscard]] static QStringList clockLines(const ClockFace &face, const ClockFormat &format);
    // The countdown's text: the minutes, or "now" at and after the start.
    [[nodiscard]] static QString countdownText(int minutes);

    // Whether a tray slot of this size (in points) is one the wide face would be squeezed into:
    // anything not clearly wider than high, anything too low for the wide face's text to stay
    // readable (an XEmbed tray's 22-pixel slot at twice the scale), and an unknown (empty) slot.
    [[nodiscard]] static bool squareSlot(const QSize &slot);
};

} // namespace tessel::menubar
