/*
 * Supplies colours, fonts and colour arithmetic to the menu bar's widgets. A themed read activates
 * the stored calendar theme, takes the role's light and dark pair and resolves it through `dark`,
 * which asks the innermost scheme scope first and the shared appearance otherwise. This code
 * caches no themed colour, while the alert colours are fixed and kept. Scopes and font
 * registration live in process-wide statics without locks, so they belong to the main thread.
 * `display` registers the fonts itself before it looks up their family.
 */
#include "menubar/kit/Theme.h"

#include "calendar/look/TesselTheme.h"
#include "platform/Appearance.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <QWidget>

#include <cmath>

namespace tessel::menubar {

namespace {
struct ThemeFontState
{
    bool registered = false;
    QString family;
    QString folder = QStringLiteral(":/fonts");
    QList<int> ids;
};
ThemeFontState &themeFontState()
{
    static ThemeFontState state;
    return state;
}

// Activates the stored theme before each read, so the order matters: the colours are those of the
// theme just activated.
calendar::TesselColors themeColors()
{
    calendar::TesselTheme::activateStored();
    return calendar::TesselTheme::colors();
}

// The innermost scheme scope of the main thread; none outside every scope.
std::optional<bool> &themeSchemeScope()
{
    static std::optional<bool> scope;
    return scope;
}

constexpr const char *themeOwnSchemeProperty = "tesselOwnScheme";

QColor themeResolved(const DynamicColor &pair)
{
    return pair.resolve(Theme::dark());
}

// Undoes the sRGB curve for one channel in 0 to 1: linear near black, a power above. A channel of
// 10 of 255 (0.0392) takes the first branch, 11 (0.0431) the second.
double themeLinearChannel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
} // namespace

// Each getter converts its constant at the first call and hands out a reference to that static,
// which stays valid until the process ends.
#define TESSEL_THEME_ALERT_COLOUR(name, value)                                                               \
    const QColor &Theme::Alert::name()                                                                       \
    {                                                                                                        \
        static const QColor colour = Theme::color(value);                                                    \
        return colour;                                                                                       \
    }
TESSEL_THEME_ALERT_COLOUR(groundTop, groundTopHex)
TESSEL_THEME_ALERT_COLOUR(ground, groundHex)
TESSEL_THEME_ALERT_COLOUR(ink, inkHex)
TESSEL_THEME_ALERT_COLOUR(ink2, ink2Hex)
TESSEL_THEME_ALERT_COLOUR(gold, goldHex)
TESSEL_THEME_ALERT_COLOUR(goldHover, goldHoverHex)
TESSEL_THEME_ALERT_COLOUR(onGold, onGoldHex)
TESSEL_THEME_ALERT_COLOUR(keys, keysHex)
#undef TESSEL_THEME_ALERT_COLOUR

QColor hex24(quint32 rgb, qreal alpha)
{
    return Theme::color(rgb, alpha);
}

// The previous scope is saved before the body may replace it. A widget without a scheme of its own
// changes nothing, so it keeps whatever an enclosing scope set.
Theme::Scheme::Scheme(const QWidget &widget) : m_previous(themeSchemeScope())
{
    if (const auto own = ownScheme(widget)) themeSchemeScope() = own;
}

Theme::Scheme::Scheme(bool dark) : m_previous(themeSchemeScope())
{
    themeSchemeScope() = dark;
}

// Puts back what the constructor found, so scopes must end in reverse order of their creation, as
// local variables do.
Theme::Scheme::~Scheme()
{
    themeSchemeScope() = m_previous;
}

void Theme::markOwnScheme(QWidget &window)
{
    window.setProperty(themeOwnSchemeProperty, true);
}

std::optional<bool> Theme::ownScheme(const QWidget &widget)
{
    for (const QWidget *w = &widget; w; w = w->parentWidget())
        if (w->property(themeOwnSchemeProperty).toBool()) return DynamicColor::isDark(widget.palette());
    return std::nullopt;
}

bool Theme::dark()
{
    // The condition tests whether a scope is set, not its value, so a forced light scheme returns
    // false here instead of falling through to the appearance.
    if (const auto scope = themeSchemeScope()) return *scope;
    return Appearance::shared().isDark();
}

DynamicColor Theme::pair(Role role)
{
    const calendar::TesselColors colors = themeColors();
    switch (role) {
    case Role::ground:
        return colors.ground;
    case Role::card:
        return colors.card;
    case Role::raised:
        return colors.raised;
    case Role::ink:
        return colors.ink;
    case Role::ink2:
        return colors.ink2;
    case Role::muted:
        return colors.muted;
    case Role::line:
        return colors.line;
    case Role::accent:
        return colors.accent;
    case Role::accentSoft:
        return colors.accentSoft;
    case Role::accentInk:
        return colors.accentInk;
    case Role::onAccent:
        return colors.onAccent;
    case Role::now:
        return colors.now;
    }
    return colors.ink;
}

QColor Theme::resolve(Role role, const QPalette &palette)
{
    return pair(role).resolve(palette);
}

QPalette Theme::windowPalette(bool dark, const QPalette &base)
{
    // Roles not set below keep their colours from `base`.
    QPalette palette = base;
    const auto set = [&](QPalette::ColorRole colorRole, Role role) {
        palette.setColor(QPalette::All, colorRole, pair(role).resolve(dark));
    };
    set(QPalette::Window, Role::ground);
    set(QPalette::Base, Role::card);
    set(QPalette::AlternateBase, Role::raised);
    set(QPalette::Button, Role::card);
    set(QPalette::WindowText, Role::ink);
    set(QPalette::Text, Role::ink);
    set(QPalette::ButtonText, Role::ink);
    set(QPalette::PlaceholderText, Role::muted);
    set(QPalette::Mid, Role::line);
    set(QPalette::Highlight, Role::accent);
    set(QPalette::HighlightedText, Role::onAccent);
    set(QPalette::Link, Role::accentInk);
    set(QPalette::ToolTipBase, Role::raised);
    set(QPalette::ToolTipText, Role::ink);
    // These follow the general assignments because `QPalette::All` writes the disabled group too
    // and would overwrite the muted text.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, pair(Role::muted).resolve(dark));
    palette.setColor(QPalette::Disabled, QPalette::Text, pair(Role::muted).resolve(dark));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, pair(Role::muted).resolve(dark));
    return palette;
}

QColor Theme::ground()
{
    return themeResolved(themeColors().ground);
}
QColor Theme::card()
{
    return themeResolved(themeColors().card);
}
QColor Theme::raised()
{
    return themeResolved(themeColors().raised);
}
QColor Theme::ink()
{
    return themeResolved(themeColors().ink);
}
QColor Theme::ink2()
{
    return themeResolved(themeColors().ink2);
}
QColor Theme::muted()
{
    return themeResolved(themeColors().muted);
}
QColor Theme::line()
{
    return themeResolved(themeColors().line);
}
QColor Theme::accent()
{
    return themeResolved(themeColors().accent);
}
QColor Theme::accentSoft()
{
    return themeResolved(themeColors().accentSoft);
}
QColor Theme::accentInk()
{
    return themeResolved(themeColors().accentInk);
}
QColor Theme::onAccent()
{
    return themeResolved(themeColors().onAccent);
}
QColor Theme::now()
{
    return themeResolved(themeColors().now);
}

QColor Theme::todayFill()
{
    // The pair is fixed and kept, but light or dark is chosen again at each call.
    static const DynamicColor pair = dyn(0x0A64CF, 0x1F6FD6);
    return themeResolved(pair);
}

DynamicColor Theme::okPair()
{
    static const DynamicColor pair = dyn(0x2E6B4F, 0x4E9E7A);
    return pair;
}
QColor Theme::ok()
{
    return themeResolved(okPair());
}

DynamicColor Theme::dyn(quint32 light, quint32 dark)
{
    return DynamicColor{light, dark, 1.0};
}

QColor Theme::color(quint32 hex24, double alpha)
{
    // For 0x1A2B3C the shifts give 0x1A, 0x2B and 0x3C; bits above the lowest 24 are dropped.
    QColor c = QColor::fromRgb((hex24 >> 16) & 0xFF, (hex24 >> 8) & 0xFF, hex24 & 0xFF);
    c.setAlphaF(alpha);
    return c;
}

// Trims, counts, expands and then parses, returning none when a step fails. "#abc" becomes
// "aabbcc" and so 0xAABBCC; a "#" or space between digits is not trimmed and gives none.
std::optional<quint32> Theme::parseHex(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    auto trimmable = [](QChar c) { return c == QLatin1Char('#') || c == QLatin1Char(' '); };
    while (from < to && trimmable(text.at(from)))
        ++from;
    while (to > from && trimmable(text.at(to - 1)))
        --to;
    QString digits = text.mid(from, to - from);
    // Count what a person sees as characters, not code units.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, digits);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    if (count != 6 && count != 3) return std::nullopt;
    // A combining mark can make three visible characters longer than three code units; such text
    // is not doubled and fails the digit check below.
    if (count == 3 && digits.size() == 3) {
        QString doubled;
        for (QChar c : digits)
            doubled.append(c).append(c);
        digits = doubled;
    }
    // The integer parser's optional sign: "+" is skipped; "-" parses only as zero.
    bool negative = false;
    // The sign counts as one of the characters: "+12345" gives 0x012345, "-00000" gives 0, and
    // "+12" has become "++1122" and fails at the second plus.
    if (!digits.isEmpty() && (digits.at(0) == QLatin1Char('+') || digits.at(0) == QLatin1Char('-'))) {
        negative = digits.at(0) == QLatin1Char('-');
        digits.remove(0, 1);
    }
    if (digits.isEmpty()) return std::nullopt;
    quint32 value = 0;
    for (QChar c : digits) {
        const int d = QStringView(&c, 1).toInt(nullptr, 16);
        const bool isDigit = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                             (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        if (!isDigit) return std::nullopt;
        // At most six digits arrive here, so the value stays within 24 bits.
        value = value * 16 + quint32(d);
    }
    if (negative) return value == 0 ? std::optional<quint32>(0) : std::nullopt;
    return value;
}

QColor Theme::hex(const QString &text)
{
    return hex(text, Alert::gold());
}

QColor Theme::hex(const QString &text, const QColor &fallback)
{
    const auto value = parseHex(text);
    return value ? color(*value) : fallback;
}

void Theme::registerFonts()
{
    ThemeFontState &state = themeFontState();
    if (state.registered) return;
    // Set first: a failed registration is not retried in this process.
    state.registered = true;
    // Font loading needs a `QGuiApplication`; without one the attempt still counts as made and the
    // family stays empty.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return;
    for (const char *name : {"CormorantGaramond-Medium", "CormorantGaramond-SemiBold"}) {
        const QString path =
            state.folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".ttf");
        const int id = QFontDatabase::addApplicationFont(path);
        // A file that fails to load is passed over, so the other can still supply the family; the
        // first family found is kept.
        if (id < 0) continue;
        state.ids.append(id);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (state.family.isEmpty() && !families.isEmpty()) state.family = families.constFirst();
    }
}

bool Theme::fontsRegistered()
{
    return themeFontState().registered;
}

QString Theme::displayFamily()
{
    return themeFontState().family;
}

QFont Theme::display(qreal size)
{
    registerFonts();
    QFont font = QGuiApplication::font();
    const QString family = displayFamily();
    if (!family.isEmpty()) {
        font.setFamilies({family});
        font.setWeight(QFont::Medium);
    }
    // A pixel size must be above zero, so 0.4 becomes 1; 13.5 becomes 14.
    font.setPixelSize(std::max(1, qRound(size)));
    return font;
}

void Theme::setFontFolderForTesting(const QString &folder)
{
    themeFontState().folder = folder;
}

// Unloads what `registerFonts` loaded and lets it run again; the folder stays as last set.
void Theme::resetFontsForTesting()
{
    ThemeFontState &state = themeFontState();
    for (int id : state.ids)
        QFontDatabase::removeApplicationFont(id);
    state.ids.clear();
    state.family.clear();
    state.registered = false;
}

double Contrast::lum(quint32 rgb)
{
    const double r = themeLinearChannel(((rgb >> 16) & 0xFF) / 255.0);
    const double g = themeLinearChannel(((rgb >> 8) & 0xFF) / 255.0);
    const double b = themeLinearChannel((rgb & 0xFF) / 255.0);
    // The weights add up to 1, so white gives 1 and black 0.
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

double Contrast::ratio(quint32 a, quint32 b)
{
    const double la = lum(a);
    const double lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace tessel::menubar
