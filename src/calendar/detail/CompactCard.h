#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tessel::calendar {

// The measures of the compact event card (the week and day grid's popover) and the name of the
// meeting service a call link belongs to. Pure apart from reading the screens; main thread.
class CompactCard
{
public:
    static constexpr int width = 352;
    static constexpr int labelWidth = 66;
    static constexpr int guestPreview = 6;
    static constexpr int noScreenHeight = 852;
    static constexpr int screenMargin = 48;
    static constexpr int leastHeight = 360;

    // The tallest the card may grow: the primary screen's available height less 48, at least 360;
    // 852 without a screen.
    [[nodiscard]] static int maxHeight();
    // The same rule for a screen whose available area is `visibleHeight` tall (none: no screen).
    [[nodiscard]] static int maxHeight(std::optional<int> visibleHeight);
    // "Zoom", "Meet", "Teams", "Webex", "FaceTime", or "call" for any other host.
    [[nodiscard]] static QString service(const QUrl &url);
    // The lead button's title: the action's own, except that "Join" with a call link names the
    // service ("Join Zoom", "Join call").
    [[nodiscard]] static QString leadTitle(const QString &title, const std::optional<QUrl> &callLink);
    // The lead is the first action when it joins, opens the page or gives directions.
    [[nodiscard]] static bool leads(const QString &title);
};

} // namespace tessel::calendar
