#pragma once

namespace tessel::calendar {

// Which texts an event block of the week and day grid shows, in which type and on how many lines,
// chosen from the block's height H and width B: four layouts, from a stacked column of time, title
// and place down to a one-line title. A plain value computed per drawing; any thread.
struct BlockLayout
{
    enum class Kind {
        stacked,    // H above 40 in wide mode: time, title, place
        titleFirst, // H above 40 in compact mode: title, time, place
        titleOnly,  // H of 40 or less, B below 120
        oneLine,    // H of 40 or less, B of 120 or more: the time and the title in one text
    };

    Kind kind = Kind::titleOnly;
    bool showTime = false;
    bool showPlace = false;
    // The title in the smaller caption style (caption 2) rather than caption.
    bool smallTitle = true;
    int titleLines = 1;
    int placeLines = 0;
    // Texts keep at least this width (0: none).
    double minimumTextWidth = 0;
    double horizontalPadding = 5;
    // Extra room on the trailing side for a travel badge.
    double badgePadding = 0;

    // `hasPlace`: the occurrence has a place that is not empty; `badge`: a travel badge shows.
    [[nodiscard]] static BlockLayout choose(double height, double width, bool fitHours, bool hasPlace,
                                            bool badge);
    // The whole part of a quotient, at least 1.
    [[nodiscard]] static int lines(double quotient);

    bool operator==(const BlockLayout &) const = default;
};

} // namespace tessel::calendar
