/*
 * Holds the fixed table of colour themes, tracks which id is active and turns that theme's pairs
 * into paint-time colours. The id is read from the defaults on first use and kept in one shared
 * state object; activate and activateStored change it, and colors rebuilds its single cached set
 * when the id no longer matches. Busyness shades come from heat, which blends ground towards
 * accent through mix, except in the one theme that has its own table.
 */
#include "calendar/look/TesselTheme.h"

#include "platform/Defaults.h"
#include "platform/Platform.h"

#include <cmath>
#include <optional>

namespace tessel::calendar {

namespace {

struct TesselThemeState
{
    std::optional<QString> activeId; // read from the defaults on first use
    // The colours together with the id they were built for; colors compares that id before reusing
    // them.
    std::optional<std::pair<QString, TesselColors>> cache;
    int builds = 0;
};

TesselThemeState &tesselThemeState()
{
    static TesselThemeState state;
    return state;
}

// Returns a reference into the shared state, so activate can assign through it. Once the id is
// filled, the stored value is not read again here; activateStored does that.
QString &tesselActiveId()
{
    TesselThemeState &state = tesselThemeState();
    if (!state.activeId)
        state.activeId = Defaults::standard().stringOr(QString::fromLatin1(TesselTheme::key),
                                                       QString::fromLatin1(TesselTheme::defaultId));
    return *state.activeId;
}

DynamicColor tesselDynamic(const TesselTheme::Pair &pair)
{
    return Platform::dynamic(pair.light, pair.dark);
}

// clang-format off
constexpr std::array<TesselTheme::Pair, 5> tesselHeatTable{
    {{0xFBF7EE, 0x121110}, {0xF6EEDC, 0x2A2419}, {0xEFDDB3, 0x3D311D}, {0xE6C78A, 0x544120}, {0xDAAE66, 0x6D5424}}};
// Share of accent mixed into ground at levels 0 to 4; the 0.0 at level 0 leaves the plain ground.
constexpr std::array<double, 5> tesselHeatLight{0.0, 0.1, 0.22, 0.36, 0.52};
constexpr std::array<double, 5> tesselHeatDark{0.0, 0.12, 0.24, 0.36, 0.48};
// Paper's accent is near black in light mode and near white in dark, and its shares are about half
// the common ones: 0.27 against 0.52 at level 4 in light mode.
constexpr std::array<double, 5> paperHeatLight{0.0, 0.06, 0.12, 0.19, 0.27};
constexpr std::array<double, 5> paperHeatDark{0.0, 0.07, 0.13, 0.19, 0.25};
// clang-format on

} // namespace

// Level 0 has no member because heat(0) equals ground in each theme: the tessel table starts with
// that theme's own ground pair, and the other shares start at 0.0. A change to tessel's ground
// must be repeated in that table.
TesselColors::TesselColors(const TesselTheme &theme)
    : ground(tesselDynamic(theme.ground)), card(tesselDynamic(theme.card)),
      raised(tesselDynamic(theme.raised)), ink(tesselDynamic(theme.ink)), ink2(tesselDynamic(theme.ink2)),
      muted(tesselDynamic(theme.muted)), line(tesselDynamic(theme.line)), accent(tesselDynamic(theme.accent)),
      accentSoft(tesselDynamic(theme.accentSoft)), accentInk(tesselDynamic(theme.accentInk)),
      onAccent(tesselDynamic(theme.onAccent)), now(tesselDynamic(theme.now)),
      heat1(tesselDynamic(theme.heat(1))), heat2(tesselDynamic(theme.heat(2))),
      heat3(tesselDynamic(theme.heat(3))), heat4(tesselDynamic(theme.heat(4)))
{
}

// Pairs are matched to roles by position alone, in the order ground, card, raised, ink, ink2,
// muted, line, accent, accentSoft, accentInk, onAccent, now. Two pairs swapped in a theme's list
// still compile and land in each other's role.
TesselTheme::TesselTheme(const QString &id, const QString &name, const QString &blurb,
                         const std::array<Pair, 12> &pairs)
    : id(id), name(name), blurb(blurb), ground(pairs[0]), card(pairs[1]), raised(pairs[2]), ink(pairs[3]),
      ink2(pairs[4]), muted(pairs[5]), line(pairs[6]), accent(pairs[7]), accentSoft(pairs[8]),
      accentInk(pairs[9]), onAccent(pairs[10]), now(pairs[11])
{
}

// Built once and kept for the rest of the process, so the references that active returns stay
// valid. Classic must stay first, since active falls back to the first entry. heat matches the ids
// "tessel" and "paper" by text, so renaming either changes its shades. In each pair the light
// value comes before the dark one.
const QList<TesselTheme> &TesselTheme::all()
{
    // clang-format off
    static const QList<TesselTheme> themes{
        TesselTheme(QStringLiteral("classic"), QString::fromUtf8("Classic"), QStringLiteral("White, blue and red"),
                    {{{0xFFFFFF, 0x1E1E1E}, {0xFFFFFF, 0x262626}, {0xF2F2F5, 0x2E2E30}, {0x1D1D1F, 0xF5F5F7},
          {0x3A3A3C, 0xD1D1D6}, {0x6A6A6F, 0x98989D}, {0xE5E5EA, 0x38383A}, {0x0A64D8, 0x4C9BFF},
          {0xE4EEFC, 0x16294A}, {0x0850AE, 0x8EC0FF}, {0xFFFFFF, 0x0B1A30}, {0xD70015, 0xFF6B6B}}}),
        TesselTheme(QStringLiteral("tessel"), QString::fromUtf8("Tessel"), QStringLiteral("Ivory and gold"),
                    {{{0xFBF7EE, 0x121110}, {0xFFFFFF, 0x1B1916}, {0xF4EEE1, 0x24211D}, {0x0E0E10, 0xF4EFE6},
          {0x3A3D42, 0xC9C2B4}, {0x5E5A52, 0xA49D90}, {0xE7E0D2, 0x332E27}, {0x8A6B3C, 0xC9A468},
          {0xF1E7D3, 0x2E271D}, {0x6F5530, 0xD8B67C}, {0xFFFFFF, 0x121110}, {0xB8322A, 0xFF7468}}}),
        TesselTheme(QStringLiteral("graphite"), QString::fromUtf8("Graphite"), QStringLiteral("Cool gray and blue"),
                    {{{0xF7F7F8, 0x141517}, {0xFFFFFF, 0x1C1D20}, {0xEEEFF1, 0x25272B}, {0x111214, 0xF2F3F5},
          {0x3B3E44, 0xC5C8CE}, {0x5C6068, 0x9EA3AB}, {0xE2E4E8, 0x2F3236}, {0x2F5BD3, 0x7EA2FF},
          {0xE6ECFB, 0x1E2742}, {0x234AB3, 0x9DB8FF}, {0xFFFFFF, 0x0E1324}, {0xC2302B, 0xFF6F66}}}),
        TesselTheme(QStringLiteral("sage"), QString::fromUtf8("Sage"), QStringLiteral("Soft green"),
                    {{{0xF5F7F2, 0x111412}, {0xFFFFFF, 0x191D1A}, {0xEAEFE6, 0x222823}, {0x0F1410, 0xEEF2EC},
          {0x37403A, 0xC2CBC4}, {0x55605A, 0x9AA59E}, {0xDDE4D8, 0x2C332E}, {0x3F6B4E, 0x86BF98},
          {0xE1ECE3, 0x1F2C23}, {0x335A41, 0x9FD1AE}, {0xFFFFFF, 0x0D1510}, {0xB4352C, 0xFF7468}}}),
        TesselTheme(QStringLiteral("harbor"), QString::fromUtf8("Harbor"), QStringLiteral("Sea blue"),
                    {{{0xF4F7FA, 0x0F1318}, {0xFFFFFF, 0x171C23}, {0xE8EEF4, 0x1F262F}, {0x0D1218, 0xEDF2F7},
          {0x34404C, 0xC0CAD4}, {0x53606D, 0x98A4B0}, {0xDAE2EA, 0x2A323C}, {0x1F5F7A, 0x6FB7D4},
          {0xDFEDF3, 0x18303B}, {0x1A4F66, 0x8CCBE3}, {0xFFFFFF, 0x0A1419}, {0xB8322A, 0xFF7468}}}),
        TesselTheme(QStringLiteral("rose"), QString::fromUtf8("Ros\u00e9"), QStringLiteral("Blush and plum"),
                    {{{0xFBF6F6, 0x151112}, {0xFFFFFF, 0x1D1819}, {0xF4EBEC, 0x272022}, {0x161012, 0xF5EEEF},
          {0x45383B, 0xCDC0C3}, {0x66575B, 0xA8999D}, {0xEBDFE1, 0x352C2E}, {0x8E3E5C, 0xE09AB4},
          {0xF6E3EA, 0x33212A}, {0x76324C, 0xEDB3C7}, {0xFFFFFF, 0x1A0F14}, {0xB8322A, 0xFF7A6E}}}),
        TesselTheme(QStringLiteral("midnight"), QString::fromUtf8("Midnight"), QStringLiteral("Navy and indigo"),
                    {{{0xF6F7FB, 0x0B1020}, {0xFFFFFF, 0x121829}, {0xECEEF5, 0x1A2135}, {0x0E1222, 0xEEF1FA},
          {0x353B4F, 0xC3C9DA}, {0x585E73, 0x99A0B5}, {0xDDE0EA, 0x262E45}, {0x4F46E5, 0x9D97FF},
          {0xE9E8FD, 0x24224A}, {0x3F37C9, 0xBDB8FF}, {0xFFFFFF, 0x0B1020}, {0xC8102E, 0xFF6B7A}}}),
        TesselTheme(QStringLiteral("paper"), QString::fromUtf8("Paper"), QStringLiteral("Ink on paper"),
                    {{{0xFAFAF7, 0x161615}, {0xFFFFFF, 0x1E1E1C}, {0xF0F0EB, 0x272724}, {0x111111, 0xF2F2EE},
          {0x3C3C38, 0xCACAC4}, {0x5F5F5A, 0x9F9F98}, {0xE3E3DC, 0x31312E}, {0x222222, 0xE8E8E2},
          {0xECECE6, 0x2C2C29}, {0x1A1A1A, 0xF0F0EA}, {0xFFFFFF, 0x161615}, {0xC0281F, 0xFF6F5E}}}),
        TesselTheme(QStringLiteral("contrast"), QString::fromUtf8("High contrast"), QStringLiteral("Black, white and blue"),
                    {{{0xFFFFFF, 0x000000}, {0xFFFFFF, 0x0B0B0B}, {0xF0F0F0, 0x1A1A1A}, {0x000000, 0xFFFFFF},
          {0x1F1F1F, 0xE6E6E6}, {0x3D3D3D, 0xC7C7C7}, {0x8A8A8A, 0x7A7A7A}, {0x0040C1, 0x7FB0FF},
          {0xDCE6FA, 0x102445}, {0x00329A, 0xA8C8FF}, {0xFFFFFF, 0x000000}, {0xB00020, 0xFF6B6B}}}),
    };
    // clang-format on
    return themes;
}

// Searches by exact, case-sensitive id. For an unknown id just the returned theme falls back; the
// id itself stays, so activeId may name a theme that is not in the list.
const TesselTheme &TesselTheme::active()
{
    const QString &id = tesselActiveId();
    for (const TesselTheme &theme : all()) {
        if (theme.id == id) return theme;
    }
    return all().first();
}

QString TesselTheme::activeId()
{
    return tesselActiveId();
}

void TesselTheme::activate(const QString &id)
{
    QString &current = tesselActiveId();
    // Repeated activation of the same id ends here and keeps the cache, which makes it cheap to
    // call on each paint.
    if (current == id) return;
    current = id;
    tesselThemeState().cache.reset();
}

void TesselTheme::activateStored()
{
    activate(Defaults::standard().stringOr(QString::fromLatin1(key), QString::fromLatin1(defaultId)));
}

TesselColors TesselTheme::colors()
{
    TesselThemeState &state = tesselThemeState();
    const QString &id = tesselActiveId();
    if (state.cache && state.cache->first == id) return state.cache->second;
    // For an unknown id the set holds classic's colours but is stored under that unknown id, so it
    // too is reused. One set is kept: reading the colours of A, then B, then A again builds three
    // times.
    state.cache.emplace(id, TesselColors(active()));
    ++state.builds;
    return state.cache->second;
}

int TesselTheme::colorBuilds()
{
    return tesselThemeState().builds;
}

QList<TesselTheme::TextPair> TesselTheme::textPairs() const
{
    // Joins two role names with a slash, as in "muted/card". The names are written apart from the
    // values, so each entry below must name the very members it passes.
    const auto pair = [this](const char *fg, const Pair &f, const char *bg, const Pair &b) {
        return TextPair{QString::fromLatin1(fg) + QLatin1Char('/') + QString::fromLatin1(bg), f, b};
    };
    return {
        pair("ink", ink, "ground", ground),
        pair("ink2", ink2, "ground", ground),
        pair("muted", muted, "ground", ground),
        pair("muted", muted, "card", card),
        pair("muted", muted, "raised", raised),
        pair("ink2", ink2, "card", card),
        pair("ink2", ink2, "raised", raised),
        pair("accent", accent, "ground", ground),
        pair("accentInk", accentInk, "accentSoft", accentSoft),
        pair("onAccent", onAccent, "accent", accent),
        pair("now", now, "ground", ground),
        pair("now", now, "card", card),
        pair("ink2", ink2, "accentSoft", accentSoft),
        pair("accentInk", accentInk, "ground", ground),
        pair("ink", ink, "raised", raised),
        pair("now", now, "raised", raised),
        pair("accentInk", accentInk, "raised", raised),
        pair("accent", accent, "card", card),
        pair("accentInk", accentInk, "card", card),
    };
}

// A level outside the range takes the nearest end: -1 acts as 0 and 9 as 4. Paper at level 4 mixes
// 0.27 of 0x222222 into 0xFAFAF7 in light mode: red is 0.73 * 250 + 0.27 * 34 = 191.68, so 192,
// and blue is 189.49, so 189, giving 0xC0C0BD.
TesselTheme::Pair TesselTheme::heat(int level) const
{
    const std::size_t clamped = std::size_t(qBound(0, level, 4));
    if (id == QLatin1String("tessel")) return tesselHeatTable[clamped];
    const bool paper = id == QLatin1String("paper");
    const double lightFraction = (paper ? paperHeatLight : tesselHeatLight)[clamped];
    const double darkFraction = (paper ? paperHeatDark : tesselHeatDark)[clamped];
    return {mix(ground.light, accent.light, lightFraction), mix(ground.dark, accent.dark, darkFraction)};
}

quint32 TesselTheme::mix(quint32 a, quint32 b, double x)
{
    quint32 result = 0;
    for (int shift : {16, 8, 0}) {
        const double first = double((a >> shift) & 0xFF);
        const double second = double((b >> shift) & 0xFF);
        const double lhs = (1.0 - x) * first;
        const double rhs = x * second;
        // A fused multiply-add rounds once where separate steps round twice, so a channel lying
        // very near a half could end one step away from the value computed here.
        volatile double sum = lhs + rhs; // two products and a sum, never fused
        // The bound matters for x outside 0 to 1, where a channel could pass 255 and spill into
        // its neighbour's bits, or fall below zero.
        const double channel = qBound(0.0, std::round(double(sum)), 255.0);
        result |= quint32(channel) << shift;
    }
    return result;
}

} // namespace tessel::calendar
