#pragma once

#include "platform/DynamicColor.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

namespace tessel::calendar {

struct TesselTheme;

// The active theme's sixteen colours, each a light and dark pair resolved at paint time.
struct TesselColors
{
    DynamicColor ground, card, raised, ink, ink2, muted, line, accent, accentSoft, accentInk, onAccent, now;
    DynamicColor heat1, heat2, heat3, heat4; // busyness shades of levels 1 to 4
    explicit TesselColors(const TesselTheme &theme);
    bool operator==(const TesselColors &) const = default;
};

// One of the nine colour themes of the calendar window: twelve colour roles, each a light and a dark
// value. The list of themes is fixed. The active id and a one-entry colour cache are process-wide
// state of the main thread: views call `activate` with the stored "theme.id" whenever they paint.
struct TesselTheme
{
    struct Pair
    {
        quint32 light = 0;
        quint32 dark = 0;
        bool operator==(const Pair &) const = default;
    };
    struct TextPair
    {
        QString name; // "ink/ground"
        Pair foreground;
        Pair background;
        bool operator==(const TextPair &) const = default;
    };

    QString id;
    QString name;
    QString blurb;
    Pair ground, card, raised, ink, ink2, muted, line, accent, accentSoft, accentInk, onAccent, now;

    TesselTheme(const QString &id, const QString &name, const QString &blurb,
                const std::array<Pair, 12> &pairs);
    bool operator==(const TesselTheme &) const = default;

    static constexpr const char *key = "theme.id";
    static constexpr const char *typeKey = "theme.type";
    static constexpr const char *eventStyleKey = "theme.eventStyle";
    static constexpr const char *nowLineKey = "theme.nowLine";
    static constexpr const char *sidebarKey = "theme.sidebar";
    static constexpr const char *defaultId = "classic";
    static constexpr const char *defaultType = "default";
    static constexpr const char *defaultEventStyle = "tinted";
    static constexpr const char *defaultNowLine = "week";
    static constexpr const char *defaultSidebar = "shaded";

    [[nodiscard]] static const QList<TesselTheme> &all();
    // The theme of the active id, or classic when no theme has that id.
    [[nodiscard]] static const TesselTheme &active();
    [[nodiscard]] static QString activeId();
    // Makes `id` active; the colour cache is emptied only when the id changes. Writes nothing.
    static void activate(const QString &id);
    // Activates the id stored under "theme.id" (classic when absent): what a view does as it paints.
    static void activateStored();
    // The active theme's colours, built once per active id.
    [[nodiscard]] static TesselColors colors();
    // How many times the colour cache was built; lets callers see that a read reused it.
    [[nodiscard]] static int colorBuilds();

    // The 19 text-on-background pairs for contrast checks, "ink/ground" first.
    [[nodiscard]] QList<TextPair> textPairs() const;
    // The busyness shade of a level, clamped to 0...4; level 0 is the ground.
    [[nodiscard]] Pair heat(int level) const;
    // Each channel (1 - x) * a + x * b, rounded half away from zero.
    [[nodiscard]] static quint32 mix(quint32 a, quint32 b, double x);
};

} // namespace tessel::calendar
