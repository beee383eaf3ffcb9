/*
 * Measures colour pairs against a minimum contrast ratio and reports those that fall short. The
 * real inputs are gathered into one value holding themes, fixed pairs and the ratio function, and
 * the check reads nothing else, so tests can swap any part. It walks the themes, then the fixed
 * pairs, and last a decoy pair that has to fail. Failures are counted rather than ending the run,
 * and the result is decided after the decoy.
 */
#include "menubar/selftests/SelftestContrast.h"

#include "menubar/kit/Theme.h"

#include <QTextStream>

namespace tessel::menubar::Selftests {

namespace {
constexpr double contrastAA = 4.5;
constexpr quint32 contrastDecoyForeground = 0xFFFFFF;
constexpr quint32 contrastDecoyBackground = 0xC9A468;
} // namespace

// Copies what the check needs out of a theme. Shade levels run from 1 to 4 but the array from 0 to
// 3, so level 1 sits at index 0.
ContrastTheme ContrastTheme::of(const calendar::TesselTheme &theme)
{
    return {theme.name,
            theme.textPairs(),
            theme.ink,
            {theme.heat(1), theme.heat(2), theme.heat(3), theme.heat(4)}};
}

// Colours are 0xRRGGBB values written out here, so a change to a theme doesn't alter them. No
// entry sets a minimum, so each takes the default of 4.5.
QList<ContrastPair> ContrastInput::fixedPairs()
{
    return {
        {QStringLiteral("ink/ground light"), 0x0E0E10, 0xFBF7EE},
        {QStringLiteral("ink/ground dark"), 0xF4EFE6, 0x121110},
        {QStringLiteral("ink2/ground light"), 0x3A3D42, 0xFBF7EE},
        {QStringLiteral("ink2/ground dark"), 0xC9C2B4, 0x121110},
        {QStringLiteral("muted/ground light"), 0x5E5A52, 0xFBF7EE},
        {QStringLiteral("muted/ground dark"), 0xA49D90, 0x121110},
        {QStringLiteral("ink2/card light"), 0x3A3D42, 0xFFFFFF},
        {QStringLiteral("ink2/card dark"), 0xC9C2B4, 0x1B1916},
        {QStringLiteral("ink2/raised light"), 0x3A3D42, 0xF4EEE1},
        {QStringLiteral("ink2/raised dark"), 0xC9C2B4, 0x24211D},
        {QStringLiteral("muted/raised light"), 0x5E5A52, 0xF4EEE1},
        {QStringLiteral("muted/raised dark"), 0xA49D90, 0x24211D},
        {QStringLiteral("muted/card light"), 0x5E5A52, 0xFFFFFF},
        {QStringLiteral("muted/card dark"), 0xA49D90, 0x1B1916},
        {QStringLiteral("accentInk/accentSoft light"), 0x6F5530, 0xF1E7D3},
        {QStringLiteral("accentInk/accentSoft dark"), 0xD8B67C, 0x2E271D},
        {QStringLiteral("onAccent/accent light"), 0xFFFFFF, 0x8A6B3C},
        {QStringLiteral("onAccent/accent dark"), 0x121110, 0xC9A468},
        {QStringLiteral("ink2/accentSoft light"), 0x3A3D42, 0xF1E7D3},
        {QStringLiteral("ink2/accentSoft dark"), 0xC9C2B4, 0x2E271D},
        {QStringLiteral("now/card light"), 0xB8322A, 0xFFFFFF},
        {QStringLiteral("now/card dark"), 0xFF7468, 0x1B1916},
        {QStringLiteral("alert ink"), 0xF4EFE6, 0x121110},
        {QStringLiteral("alert ink on gradient top"), 0xF4EFE6, 0x241F17},
        {QStringLiteral("alert ink2"), 0xC9C2B4, 0x241F17},
        {QStringLiteral("alert keys line"), 0xB9B1A2, 0x121110},
        {QStringLiteral("alert kicker gold"), 0xC9A468, 0x241F17},
        {QStringLiteral("alert join label"), 0x141005, 0xC9A468},
        {QStringLiteral("alert chip label"), 0xF4EFE6, 0x2B2925},
    };
}

ContrastInput ContrastInput::real()
{
    ContrastInput input;
    for (const calendar::TesselTheme &theme : calendar::TesselTheme::all())
        input.themes.append(ContrastTheme::of(theme));
    input.fixed = fixedPairs();
    input.ratio = [](quint32 a, quint32 b) { return Contrast::ratio(a, b); };
    return input;
}

// Passes the real inputs and standard output to the overload that does the work, and hands back
// its status.
int contrast()
{
    QTextStream out(stdout);
    const int status = contrast(ContrastInput::real(), out);
    out.flush();
    return status;
}

int contrast(const ContrastInput &input, QTextStream &out)
{
    int failures = 0;
    int themeChecks = 0;
    // Each line goes out at once, so a run that stops half-way still shows what it found.
    const auto say = [&out](const QString &line) {
        out << line << '\n';
        out.flush();
    };

    for (const ContrastTheme &theme : input.themes) {
        for (const calendar::TesselTheme::TextPair &pair : theme.textPairs) {
            // Light and dark are measured separately, so one text pair adds two to themeChecks and
            // can give two failures.
            const std::array<std::pair<const char *, double>, 2> sides = {
                std::pair{"light", input.ratio(pair.foreground.light, pair.background.light)},
                std::pair{"dark", input.ratio(pair.foreground.dark, pair.background.dark)}};
            for (const auto &[side, ratio] : sides) {
                ++themeChecks;
                // The unrounded ratio is compared, so 4.496 fails although the message shows it as
                // 4.50.
                if (ratio >= contrastAA) continue;
                ++failures;
                say(QStringLiteral("FAIL contrast %1 %2 %3: %4:1")
                        .arg(theme.name, pair.name, QLatin1String(side), QString::asprintf("%.2f", ratio)));
            }
        }
        // A shade has to carry the ink in both light and dark. Missing it in either or both counts
        // as one failure per level, and these checks are not part of themeChecks.
        for (int level = 1; level <= 4; ++level) {
            const calendar::TesselTheme::Pair &shade = theme.heat[size_t(level - 1)];
            if (input.ratio(theme.ink.light, shade.light) >= contrastAA &&
                input.ratio(theme.ink.dark, shade.dark) >= contrastAA)
                continue;
            ++failures;
            say(QStringLiteral("FAIL contrast ") + theme.name + QStringLiteral(" ink on heat") +
                QString::number(level));
        }
    }

    for (const ContrastPair &pair : input.fixed) {
        const double ratio = input.ratio(pair.foreground, pair.background);
        // Each fixed pair is held to its own minimum, which a test may set to something other than
        // 4.5.
        if (ratio >= pair.minimum) continue;
        ++failures;
        say(QStringLiteral("FAIL contrast %1: %2:1 (needs %3)")
                .arg(pair.name, QString::asprintf("%.2f", ratio), QString::asprintf("%.1f", pair.minimum)));
    }

    // Proves that the measurement can fail. White on this gold is about 2.3:1 by the WCAG formula,
    // so a ratio function that returned, say, 21 for everything would pass the pairs above but be
    // caught here. A passing decoy ends the run with 1 whatever the other results were.
    if (input.ratio(contrastDecoyForeground, contrastDecoyBackground) >= contrastAA) {
        say(QStringLiteral("FAIL contrast: the decoy (white on gold) passed"));
        return 1;
    }
    if (failures > 0) {
        say(QString());
        return 1;
    }
    say(QStringLiteral("PASS contrast: %1 pairs and %2 theme pairs (%3 themes) at AA or better, light and "
                       "dark (decoy white on gold refused)")
            .arg(input.fixed.size())
            .arg(themeChecks)
            .arg(input.themes.size()));
    return 0;
}

} // namespace tessel::menubar::Selftests
