/*
 * Draws the appearance page from stored settings and writes each pick straight back to them. The
 * settings live in Defaults as text, apart from the switch for the next meeting, which is held in
 * the app state as well. A stored change to a watched key schedules a rebuild, and that is how
 * detail texts and dependent rows follow a pick; some picks also reload or redraw the menu bar
 * clock. The page keeps the chosen clock preset itself, because the stored format has no preset
 * id. Answers about Brimwell arrive later and cause another rebuild.
 */
#include "menubar/settings/AppearanceSettings.h"

#include "calendar/look/TesselTheme.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/clock/BrimwellState.h"
#include "menubar/clock/ClockFormat.h"
#include "menubar/clock/ClockHandoff.h"
#include "menubar/clock/MeetingPill.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Segments.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/ThemeGrid.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QVBoxLayout>

namespace tessel::menubar {

using calendar::TesselTheme;

namespace {
constexpr int appearanceGridPadding = 14;

QString appearanceText(const char *key, const char *fallback)
{
    // The fallback covers a key with no stored text, so a picker and the detail line beside it
    // must pass the same one, or they could describe different choices.
    return Defaults::standard().stringOr(QLatin1String(key), QLatin1String(fallback));
}

// A segmented picker over (value, label) pairs showing the stored text of `key`; a pick writes the
// value, then runs `after` with it.
Segments *appearanceSegments(const char *key, const char *fallback,
                             const QList<QPair<QString, QString>> &pairs,
                             std::function<void(const QString &)> after = {})
{
    QList<Segments::Option> options;
    for (const auto &[value, label] : pairs)
        options.append({value, label});
    // The lambda below outlives this call, so it takes its own copy of the key.
    const QString name = QLatin1String(key);
    return new Segments(options, appearanceText(key, fallback), [name, after](const QVariant &value) {
        // Stored before the hook runs, so a hook that reloads the clock finds the new value
        // already in Defaults. Storing is also what leads to the redraw, through the watched keys.
        Defaults::standard().setValue(name, value.toString());
        if (after) after(value.toString());
    });
}

void appearanceRecord(const char *id)
{
    Stats::record(QLatin1String(id), Clock::now().toUTC());
}

// The keys whose change redraws the page.
const QStringList &appearanceWatchedKeys()
{
    // Built once, on first use. A new setting whose detail text or dependent rows change with it
    // needs its key here, or the page keeps the old wording after a pick. The switch for the next
    // meeting is absent because its changes come through AppState::menuTextChanged.
    static const QStringList keys{QLatin1String(calendar::TesselCalendarPrefs::appearance),
                                  QLatin1String(MenuBarClock::modeKey),
                                  QLatin1String(MenuBarClock::layoutKey),
                                  QLatin1String(AppearanceSettings::panelKey),
                                  QLatin1String(ClockFormat::key),
                                  QLatin1String(TesselTheme::key),
                                  QLatin1String(TesselTheme::typeKey),
                                  QLatin1String(TesselTheme::eventStyleKey),
                                  QLatin1String(TesselTheme::nowLineKey),
                                  QLatin1String(TesselTheme::sidebarKey),
                                  QLatin1String(MeetingPill::styleKey),
                                  QLatin1String(MeetingPill::tintKey)};
    return keys;
}
} // namespace

AppearanceSettings::AppearanceSettings(QWidget *parent) : AppearanceSettings(AppState::shared(), parent) {}

AppearanceSettings::AppearanceSettings(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_page(this, [this] { rebuild(); }),
      m_clockPreset(presetOfStoredFormat())
{
    setObjectName(QStringLiteral("AppearanceSettings"));
    // Defaults reports changes to other keys as well, so the key is checked first and unrelated
    // settings do not redraw the page.
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        if (appearanceWatchedKeys().contains(key)) m_page.schedule();
    });
    connect(&m_state, &AppState::menuTextChanged, this, [this] { m_page.schedule(); });
    // What Brimwell is and shows is asked on a worker (the bus may be slow to answer, or never answer);
    // the page shows the kept answer and is drawn again when a fresh one differs.
    ClockHandoff::watch(this, [this] { m_page.schedule(); });
    // Asked for after the watch is in place, so a quick answer is not missed. The first drawing
    // follows without waiting for it.
    BrimwellState::shared().refresh();
    rebuild();
}

QString AppearanceSettings::presetOfStoredFormat()
{
    // Finds the preset by comparing whole formats. The first equal one wins, and a format that
    // equals none is reported as the custom preset, which later adds the "Yours" choice.
    const ClockFormat stored = ClockFormat::load(Defaults::standard());
    for (const ClockPreset &preset : ClockFormat::presets())
        if (preset.format == stored) return preset.id;
    return QLatin1String(customPreset);
}

void AppearanceSettings::rebuild()
{
    QVBoxLayout *column = m_page.start();
    QWidget *content = m_page.widget();

    auto *theme = new Card(QStringLiteral("Theme"),
                           QStringLiteral("Every theme has a light and a dark version and keeps every label "
                                          "readable in both."),
                           content);
    // Wraps the grid in a plain widget so that it gets space above and below without changing the
    // grid itself.
    auto *gridHolder = new QWidget;
    auto *gridLayout = new QVBoxLayout(gridHolder);
    gridLayout->setContentsMargins(0, appearanceGridPadding, 0, appearanceGridPadding);
    // m_grid refers to the grid of the latest rebuild; a pointer kept from before must not be
    // relied on afterwards.
    m_grid = new ThemeGrid(appearanceText(TesselTheme::key, TesselTheme::defaultId),
                           [this](const QString &id) { pickTheme(id); });
    gridLayout->addWidget(m_grid);
    theme->addContent(gridHolder);
    column->addWidget(theme);

    // The order of these calls is the order of the cards on the page, and both must come before
    // finish().
    addLook(content, column);
    addMenuBar(content, column);
    m_page.finish();
}

void AppearanceSettings::addLook(QWidget *content, QVBoxLayout *column)
{
    auto *look = new Card(QStringLiteral("Look"), std::nullopt, content);
    look->addContent(
        new Row(QStringLiteral("Light or dark"), QStringLiteral("Automatic matches this computer."), false,
                appearanceSegments(calendar::TesselCalendarPrefs::appearance, appearanceDefault,
                                   {{"system", "Automatic"}, {"light", "Light"}, {"dark", "Dark"}})));

    // Read here as well as inside the picker, since the detail text depends on it. Just "dark" and
    // "flat" are tested: the last text serves "shaded" and also a stored word that is none of the
    // three.
    const QString sidebar = appearanceText(TesselTheme::sidebarKey, TesselTheme::defaultSidebar);
    const QString sidebarDetail =
        sidebar == QLatin1String("dark")
            ? QStringLiteral("The sidebar is drawn dark beside a light calendar; in dark mode the whole "
                             "window is dark.")
        : sidebar == QLatin1String("flat")
            ? QStringLiteral("One tone: the sidebar on the calendar's own background.")
            : QStringLiteral("A shade apart from the calendar, in this theme's second tone.");
    look->addContent(new Row(QStringLiteral("Sidebar"), sidebarDetail, false,
                             appearanceSegments(TesselTheme::sidebarKey, TesselTheme::defaultSidebar,
                                                {{"shaded", "Shaded"}, {"dark", "Dark"}, {"flat", "Flat"}},
                                                [](const QString &) { appearanceRecord("skin.sidebar"); })));

    look->addContent(
        new Row(QStringLiteral("Font"), QStringLiteral("The typeface across the calendar."), false,
                appearanceSegments(TesselTheme::typeKey, TesselTheme::defaultType,
                                   {{"default", "Default"}, {"rounded", "Rounded"}, {"serif", "Serif"}})));

    // Follows the same rule as the sidebar: "solid" and "outline" have their own text, and
    // anything else is described as tinted.
    const QString events = appearanceText(TesselTheme::eventStyleKey, TesselTheme::defaultEventStyle);
    const QString eventsDetail = events == QLatin1String("solid")
                                     ? QStringLiteral("Each event filled with its calendar's color.")
                                 : events == QLatin1String("outline")
                                     ? QStringLiteral("Each event outlined in its calendar's color.")
                                     : QStringLiteral("Each event in a soft tint of its calendar's color.");
    look->addContent(
        new Row(QStringLiteral("Events"), eventsDetail, false,
                appearanceSegments(TesselTheme::eventStyleKey, TesselTheme::defaultEventStyle,
                                   {{"tinted", "Tinted"}, {"solid", "Solid"}, {"outline", "Outline"}})));

    // A stored value other than "week" is described as the line across today's column.
    const QString nowLine = appearanceText(TesselTheme::nowLineKey, TesselTheme::defaultNowLine);
    const QString nowDetail = nowLine == QLatin1String("week")
                                  ? QStringLiteral("A line across the whole week, with the time beside it.")
                                  : QStringLiteral("A line across today's column.");
    look->addContent(new Row(QStringLiteral("Current time"), nowDetail, true,
                             appearanceSegments(TesselTheme::nowLineKey, TesselTheme::defaultNowLine,
                                                {{"today", "Today"}, {"week", "Whole week"}})));
    column->addWidget(look);
}

void AppearanceSettings::addMenuBar(QWidget *content, QVBoxLayout *column)
{
    auto *bar = new Card(QStringLiteral("Menu bar"), std::nullopt, content);

    // This value shapes the card. With "clock" the layout row appears, and with "clock" and "line"
    // together the format row does too; with "date" or "mark" the Dropdown row follows at once.
    const QString icon = appearanceText(MenuBarClock::modeKey, iconDefault);
    QString iconDetail;
    // The two branches ask different questions. For the clock it matters whether Brimwell is
    // installed at all, since its clock would step aside; for the date it matters whether Brimwell
    // is showing a clock now, since the mark then takes the place of the date.
    if (icon == QLatin1String("clock"))
        iconDetail = BrimwellState::shared().installed()
                         ? QStringLiteral("The time and date. Brimwell's clock steps aside while this one "
                                          "shows, so the bar has one clock.")
                         : QStringLiteral("The time and date, beside the desktop's own clock.");
    else if (icon == QLatin1String("date"))
        iconDetail =
            BrimwellState::shared().showsClock()
                ? QStringLiteral("Brimwell shows the time and date, so this shows the Tessel Calendar "
                                 "mark.")
                : QStringLiteral("Today's date on a small calendar page.");
    else
        iconDetail = QStringLiteral("The Tessel Calendar mark.");
    // Lets the lambdas below reach the state without capturing the page.
    AppState *state = &m_state;
    bar->addContent(
        new Row(QStringLiteral("Menu bar shows"), iconDetail, false,
                appearanceSegments(MenuBarClock::modeKey, iconDefault,
                                   {{"clock", "Time and date"}, {"date", "Date"}, {"mark", "Mark"}},
                                   [state](const QString &) {
                                       // The picker has stored the mode by now. The clock is
                                       // reloaded first, and the state is told about the menu text
                                       // after that.
                                       MenuBarClock::shared().reload();
                                       state->onMenuTextChange();
                                   })));

    // Read outside the block because the format row below depends on it too.
    const QString barLayout = appearanceText(MenuBarClock::layoutKey, barLayoutDefault);
    if (icon == QLatin1String("clock")) {
        const QString layoutDetail = barLayout == QLatin1String("stacked")
                                         ? QStringLiteral("The time over the date: the narrowest.")
                                         : QStringLiteral("One line, in the format below.");
        bar->addContent(
            new Row(QStringLiteral("Clock layout"), layoutDetail, false,
                    appearanceSegments(MenuBarClock::layoutKey, barLayoutDefault,
                                       {{"stacked", "Two lines"}, {"line", "One line"}}, [](const QString &) {
                                           // The redraw that adds or removes the format row is not
                                           // started here; it comes from the layout key being
                                           // watched.
                                           MenuBarClock::shared().reload();
                                           appearanceRecord("menubar.format");
                                       })));
    }
    if (icon == QLatin1String("clock") && barLayout == QLatin1String("line")) {
        // True when the stored format matched no preset. Just then is a "Yours" choice added, so
        // that the picker has something to show as selected; after a preset is picked, the next
        // rebuild leaves it out.
        const bool custom = m_clockPreset == QLatin1String(customPreset);
        QList<Segments::Option> options;
        for (const ClockPreset &preset : ClockFormat::presets())
            options.append({preset.id, preset.name});
        if (custom) options.append({QString::fromLatin1(customPreset), QStringLiteral("Yours")});
        auto *formats = new Segments(options, m_clockPreset,
                                     [this](const QVariant &value) { pickClockFormat(value.toString()); });
        // The four samples are too wide to sit beside the label: they take a line of their own
        // under it, and the row's divider goes under them.
        bar->addContent(new Row(QStringLiteral("Clock format"),
                                custom ? QStringLiteral("Your own format, read from Brimwell.")
                                       : QStringLiteral("Tap a format; the menu bar changes at once."),
                                true, nullptr));
        auto *under = new QWidget;
        under->setObjectName(QStringLiteral("clockFormats"));
        auto *underLayout = new QVBoxLayout(under);
        underLayout->setContentsMargins(0, 0, 0, 0);
        underLayout->setSpacing(10);
        // Named by hand because the picker sits outside the row that carries its label, and a
        // screen reader would otherwise have no name for it.
        formats->setAccessibleName(QStringLiteral("Clock format"));
        underLayout->addWidget(formats, 0, Qt::AlignLeft);
        // The row above was marked as a last row, which leaves out its own divider, so one is
        // added here below the samples.
        underLayout->addWidget(new KitDivider);
        bar->addContent(under);
    }

    // Any text other than "timeline" gets the month wording.
    const QString panel = appearanceText(panelKey, panelDefault);
    bar->addContent(
        new Row(QStringLiteral("Dropdown"),
                panel == QLatin1String("timeline")
                    ? QStringLiteral("Today as a timeline from an hour ago, with the next meeting "
                                     "and Join up front.")
                    : QStringLiteral("The next meeting, then the month and the day's agenda."),
                false,
                appearanceSegments(panelKey, panelDefault, {{"timeline", "Timeline"}, {"month", "Month"}},
                                   [](const QString &) { appearanceRecord("menubar.format"); })));

    // Comes from the state and not from Defaults. It sets the switch and also decides whether the
    // countdown rows are added below.
    const bool menuText = m_state.menuText();
    auto *next = new GoldSwitch(menuText);
    next->setAccessibleName(QStringLiteral("Show the next meeting in the menu bar"));
    // Connected after the switch has its starting value, so drawing the page writes nothing. A
    // flip updates the live state, then stores the value under the pill's key, and tells the state
    // last, when both places already agree.
    connect(next, &GoldSwitch::toggled, this, [state](bool on) {
        state->setMenuText(on);
        Defaults::standard().setValue(QLatin1String(MenuBarClock::pillKey), on);
        state->onMenuTextChange();
    });
    bar->addContent(
        new Row(QStringLiteral("Show the next meeting in the menu bar"),
                QStringLiteral("Its minutes to go and its name, from 15 minutes before it starts."),
                !menuText, next));

    // The countdown rows are there just while the next meeting is shown. That is why the switch's
    // row above passes !menuText as its last-row mark: with these rows present, "Countdown color"
    // is the last one.
    if (menuText) {
        // Shared by both countdown pickers. It runs after the pick is stored and renders the clock
        // at once, so the new style or colour can be seen straight away.
        const auto forceRender = [](const QString &) {
            appearanceRecord("skin.countdown");
            MenuBarClock::shared().render(true, Clock::now());
        };
        // "twoLayers" has no test of its own: it shares the last text with unknown stored words.
        const QString style = appearanceText(MeetingPill::styleKey, countdownStyleDefault);
        const QString styleDetail = style == QLatin1String("minutesOnly")
                                        ? QStringLiteral("Only the minutes; the name is in the dropdown.")
                                    : style == QLatin1String("minutesFirst")
                                        ? QStringLiteral("The minutes in bold first, the name beside them.")
                                        : QStringLiteral("The minutes on top, the name small underneath.");
        bar->addContent(new Row(QStringLiteral("Countdown"), styleDetail, false,
                                appearanceSegments(MeetingPill::styleKey, countdownStyleDefault,
                                                   {{"twoLayers", "Two layers"},
                                                    {"minutesFirst", "Minutes first"},
                                                    {"minutesOnly", "Minutes only"}},
                                                   forceRender)));
        // Just "warm" and "clear" are tested. Gold and graphite both keep one colour, so they
        // share the last text.
        const QString tint = appearanceText(MeetingPill::tintKey, countdownTintDefault);
        const QString tintDetail = tint == QLatin1String("warm")
                                       ? QStringLiteral("Gold, turning orange 10 minutes out and red at 2.")
                                   : tint == QLatin1String("clear")
                                       ? QStringLiteral("No fill: the type takes the menu bar's own color.")
                                       : QStringLiteral("One color the whole time.");
        bar->addContent(new Row(
            QStringLiteral("Countdown color"), tintDetail, true,
            appearanceSegments(
                MeetingPill::tintKey, countdownTintDefault,
                {{"gold", "Gold"}, {"warm", "Warms up"}, {"graphite", "Graphite"}, {"clear", "Clear"}},
                forceRender)));
    }
    column->addWidget(bar);
}

void AppearanceSettings::pickTheme(const QString &id)
{
    // Stored before the theme is activated. The key is a watched one, so this write also schedules
    // the rebuild that draws the page again with the picked theme.
    Defaults::standard().setValue(QLatin1String(TesselTheme::key), id);
    TesselTheme::activate(id);
    appearanceRecord("skin.pick");
}

void AppearanceSettings::pickClockFormat(const QString &id)
{
    // An id that matches no preset falls through the loop with nothing stored, reloaded or
    // counted. Picking "Yours" therefore leaves the user's own format as it is.
    for (const ClockPreset &preset : ClockFormat::presets()) {
        if (preset.id != id) continue;
        // Set before the format is saved, because saving can report a change and schedule a
        // rebuild, and that rebuild takes its selection from this member.
        m_clockPreset = id;
        preset.format.save(Defaults::standard());
        // Comes after the save, so the clock reloads with the new format already in Defaults.
        MenuBarClock::shared().reload();
        appearanceRecord("menubar.format");
        // The stored format may be unchanged (the same preset again): redraw for the new selection.
        m_page.schedule();
        return;
    }
}

} // namespace tessel::menubar
