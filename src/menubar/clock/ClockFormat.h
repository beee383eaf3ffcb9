#pragma once

#include "menubar/clock/BarText.h"
#include "menubar/clock/ClockToken.h"

#include <QList>

#include <optional>

namespace tessel {
class Defaults;
}

namespace tessel::menubar {

struct ClockPreset;

// The menu bar clock's format: the tokens of the one-line clock in display order. A plain value; the
// tray clock holds the current one and reloads it when the settings change it. Saved under
// "menubar.clockFormat" as one pattern string per token.
class ClockFormat
{
public:
    static constexpr const char *key = "menubar.clockFormat";

    QList<ClockToken> tokens;

    // The built-in format, the preset "yours".
    [[nodiscard]] static ClockFormat tamselDefault();
    // "yours", "apple", "time" and "24h", in that order.
    [[nodiscard]] static QList<ClockPreset> presets();

    [[nodiscard]] bool showsSeconds() const;

    // The saved format; when none is usable, Brimwell's format (saved here once, with a diagnostics
    // line); else the built-in one.
    [[nodiscard]] static ClockFormat load(Defaults &defaults);
    [[nodiscard]] static ClockFormat load();
    void save(Defaults &defaults) const;
    void save() const;

    // The tokens' texts joined; the glyph gives the day of the month.
    [[nodiscard]] QString plainText(const QDateTime &date, const QTimeZone &zone) const;
    // The one-line clock: the pill when given and a space, then each token, the glyph as the date
    // tile, in the menu bar font and the label colour, lowered by a point.
    [[nodiscard]] BarText attributed(const QDateTime &date, const QTimeZone &zone,
                                     const std::optional<QImage> &meeting) const;
    // A space and the pill, without the tokens.
    [[nodiscard]] BarText attributedPillOnly(const QImage &pill) const;

    // Where an inline image sits on a line of `font`: its cap height centred, half a point low.
    [[nodiscard]] static QRectF attachmentBounds(const QImage &image, const QFont &font);

    bool operator==(const ClockFormat &) const = default;
};

struct ClockPreset
{
    QString id;
    QString name; // the sample the settings page shows
    ClockFormat format;
};

} // namespace tessel::menubar
