/*
 * Produces the full set of reference pictures by putting shared state into a known shape, drawing,
 * and putting it back. Two functions passed in as tools do the drawing, one for widgets and one
 * for the menu bar item, so the sequence can run with others in their place. Views are built from
 * preferences, the shared feed and static hooks, not from parameters, so the order of the groups
 * matters and each must undo what the next should not see. A failed picture does not stop the run;
 * it makes the final line FAIL and the status 1.
 */
#include "menubar/selftests/SelftestShots.h"

#include "calendar/entry/EntryStore.h"
#include "calendar/home/HomeState.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/WideBarShot.h"
#include "calendar/shots/ShotFrame.h"
#include "calendar/shots/ShotHooks.h"
#include "calendar/shots/ShotPlaceholder.h"
#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/BannerView.h"
#include "menubar/clock/MeetingPill.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppState.h"
#include "menubar/quickentry/TesselQuickEntryModel.h"
#include "menubar/quickentry/TesselQuickEntryView.h"
#include "menubar/selftests/SelftestRender.h"
#include "menubar/settings/SettingsModel.h"
#include "menubar/settings/SettingsRoot.h"
#include "platform/Defaults.h"

#include <QAbstractButton>
#include <QDir>

#include <cstdio>

namespace tessel::menubar::Selftests {

namespace {
using calendar::ShotFrame;
using View = std::unique_ptr<QWidget>;

// The panel's layout preference, used below both with a stored value and with the key removed.
constexpr const char *panelKey = "menubar.panel";

// One preference as it stood before a group: put back as it was, or removed when it was absent.
class ShotsSaved
{
public:
    // Reads the value at once, so the object must exist before the first shotsSet() of its key;
    // built later, it would save the test value.
    explicit ShotsSaved(const char *key)
        : m_key(QString::fromUtf8(key)), m_value(Defaults::standard().value(m_key))
    {
    }
    // An explicit call, not a destructor: a return placed between the saving and this call would
    // leave test values in the user's preferences. It may be called more than once, as the window
    // view's is.
    void restore() const { Defaults::standard().setValue(m_key, m_value); }

private:
    QString m_key;
    QVariant m_value;
};

// Writes to the same store the running program reads, so each key set here needs a matching
// restore or remove.
void shotsSet(const char *key, const QVariant &value)
{
    Defaults::standard().setValue(QString::fromUtf8(key), value);
}

// Fixed sample content, so pictures differ by the four arguments alone. A card without a join
// label passes none, not an empty text.
AlertCardModel shotsCard(const QString &countdown, const std::optional<QString> &join, int more,
                         const QString &place)
{
    AlertCardModel m;
    m.countdown = countdown;
    m.title = QStringLiteral("TEST: Sample meeting");
    m.span = QStringLiteral("10am to 10:30am");
    m.who = QStringLiteral("Test Guest, Sample Person");
    m.place = place;
    m.calendarName = QStringLiteral("Test calendar");
    m.calendarColor = QStringLiteral("#C9A468");
    m.joinLabel = join;
    m.snoozes = {{QStringLiteral("1 min"), 0},
                 {QStringLiteral("5 min"), 0},
                 {QStringLiteral("10 min"), 0},
                 {QStringLiteral("At the start"), 0}};
    m.more = more;
    return m;
}

// The hook is asked at each shot. When it is empty a placeholder takes the window's place, so the
// run still gives a picture under each window name.
View shotsWindow()
{
    if (windowView()) return windowView()();
    return std::make_unique<calendar::ShotPlaceholder>(QStringLiteral("TesselCalendar.MainView"));
}

// Draws from the shared feed and state, so what was last loaded there decides the picture. The
// callback does nothing, as no one uses the panel during a shot.
View shotsPanel()
{
    return std::make_unique<PanelView>(CalendarFeed::shared(), AppState::shared(), [] {});
}

// The tab is chosen before the root is built on the model. The root holds a reference, so the
// model becomes its child: it lives as long as the root and is deleted with it.
View shotsSettings(SettingsTab tab)
{
    auto *model = new SettingsModel;
    model->setTab(tab);
    auto root = std::make_unique<SettingsRoot>(*model);
    model->setParent(root.get());
    return root;
}

QString shotsWord(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}
} // namespace

// Empty until someone assigns it; the static is built at first use and the reference lets the
// caller fill it before shots() runs.
std::function<std::unique_ptr<QWidget>()> &windowView()
{
    static std::function<std::unique_ptr<QWidget>()> view;
    return view;
}

// The lambda passes its arguments straight through, giving the bar tool the same shape as a
// substitute would have.
ShotTools realShotTools()
{
    return {&render, [](bool dark, bool pill, const QString &mode, double minutesOut, const QString &path) {
                return MenuBarClock::barShot(dark, pill, mode, minutesOut, path);
            }};
}

int shots(const QString &dir)
{
    return shots(dir, realShotTools());
}

// Not to be reordered freely: the signed-out step near the middle has no counterpart that signs in
// again, and several groups rely on keys the previous one restored.
int shots(const QString &dir, const ShotTools &tools)
{
    bool ok = true;
    const auto shot = [&](const QString &name, const calendar::ShotView &view, QSizeF size, bool dark) {
        // The call stands left of "&& ok" on purpose: with the operands swapped, the first failure
        // would short-circuit and skip the remaining pictures.
        ok = tools.render(view, size, dark, dir + QLatin1Char('/') + name + QStringLiteral(".png")) && ok;
    };
    // Takes no view or size: the menu bar item is described by its mode, whether the meeting pill
    // shows, and the minutes until the meeting. Failures add up as in the lambda above.
    const auto bar = [&](const QString &name, bool dark, bool pill, const QString &mode, double minutesOut) {
        ok =
            tools.bar(dark, pill, mode, minutesOut, dir + QLatin1Char('/') + name + QStringLiteral(".png")) &&
            ok;
    };
    const QSizeF window(1280, 820);
    const QSizeF settings(760, 900);

    // The renderer does not create folders. If this fails, the renders into the missing folder
    // fail and the run reports it.
    QDir().mkpath(dir);
    Theme::registerFonts();
    // The panel pictures up to the signed-out group draw on this demo data, so it is loaded before
    // the first of them.
    CalendarFeed::shared().setDemo(true);
    CalendarFeed::shared().loadDemo(QDateTime::currentDateTime());
    AlertController::macOnOverrideForShots = true;

    // Alerts, always dark.
    const QSizeF screen(1512, 982);
    // The three cards cover different branches: this one has a join label and one more meeting
    // waiting, the second a longer countdown and none waiting, the third no link but a place.
    const AlertCardModel full = shotsCard(QStringLiteral("in 2 minutes"), QStringLiteral("Join Zoom"), 1, {});
    const AlertCardModel centred =
        shotsCard(QStringLiteral("in 2 minutes 30 seconds"), QStringLiteral("Join Zoom"), 0, {});
    const AlertCardModel nolink =
        shotsCard(QStringLiteral("starting now"), std::nullopt, 0, QStringLiteral("TEST: Room 4"));
    shot(
        QStringLiteral("alert-full"), [full] { return View(new AlertCardView(full, AlertActions(), false)); },
        screen, true);
    shot(
        QStringLiteral("alert-card"),
        [centred, screen] {
            // The card is built inside the lambda, when the renderer asks for it, so it sees the
            // appearance the renderer has already set.
            auto frame = std::make_unique<ShotFrame>(new AlertCardView(centred, AlertActions(), true),
                                                     screen.toSize(), ShotFrame::Align::centre);
            frame->setGradient(hex24(0x5B7A99), hex24(0xC8B8A0));
            // The centred card draws itself at its own size; the frame centres it.
            frame->setFillWidth(false);
            frame->setHugHeight(true);
            return View(std::move(frame));
        },
        screen, true);
    shot(
        QStringLiteral("alert-nolink"),
        [nolink] { return View(new AlertCardView(nolink, AlertActions(), false)); }, screen, true);
    shot(
        QStringLiteral("banner"),
        [] {
            auto frame = std::make_unique<ShotFrame>(new BannerView(QStringLiteral("TEST: Dentist"),
                                                                    QStringLiteral("in 2 minutes"),
                                                                    std::nullopt, AlertActions()),
                                                     QSize(400, 84), ShotFrame::Align::centre);
            frame->setPadding(10);
            frame->setBackground(QColor::fromRgbF(0.557, 0.557, 0.576, 0.3));
            return View(std::move(frame));
        },
        QSizeF(400, 84), true);

    // Both appearances: panels, window, walkthrough steps, settings tabs. The user's panel layout is
    // read first and put back after.
    const ShotsSaved panel(panelKey);
    for (const bool dark : {false, true}) {
        const QString word = shotsWord(dark);
        shotsSet(panelKey, QStringLiteral("month"));
        shot(QStringLiteral("panel-month-") + word, shotsPanel, QSizeF(380, 860), dark);
        // Removed, not set to another value, so the second panel picture shows what a user who has
        // not chosen a layout gets.
        Defaults::standard().remove(QString::fromUtf8(panelKey));
        shot(QStringLiteral("panel-") + word, shotsPanel, QSizeF(380, 860), dark);
        shot(QStringLiteral("window-calendar-") + word, shotsWindow, window, dark);
        for (const int step : {3, 5, 7, 8}) {
            // A static setting that the next window built picks up; the number also goes into the
            // name, as in "tour-3-light".
            calendar::TesselCalendarMenu::tourShot(step);
            shot(QStringLiteral("tour-%1-").arg(step) + word, shotsWindow, window, dark);
        }
        // Without this the dark pass would start with its plain window picture still showing the
        // last step.
        calendar::TesselCalendarMenu::tourShot(std::nullopt);
        // The tab titles, in lower case, become part of the file names, so renaming a tab renames
        // its pictures.
        for (const SettingsTab tab : SettingsTabs::all())
            shot(
                QStringLiteral("settings-") + SettingsTabs::title(tab).toLower() + QLatin1Char('-') + word,
                [tab] { return shotsSettings(tab); }, settings, dark);
    }
    panel.restore();

    // The window's views, without the sidebar, searching, and a week ahead.
    const char *viewKey = calendar::HomeState::wideViewKey;
    const char *sidebarKey = calendar::HomeState::sidebarKey;
    // Serves two groups: it is restored after the loop below and again after the search and
    // next-week pictures, both times to the value read here.
    const ShotsSaved view(viewKey);
    // Light only, as in "window-calendar-day-light".
    for (const char *name : {"day", "month", "quarter", "year"}) {
        shotsSet(viewKey, QString::fromUtf8(name));
        shot(QStringLiteral("window-calendar-") + QString::fromUtf8(name) + QStringLiteral("-light"),
             shotsWindow, window, false);
    }
    // Put back before the picture without the sidebar, which is therefore drawn in the stored view
    // and not in "year".
    view.restore();
    const ShotsSaved sidebar(sidebarKey);
    shotsSet(sidebarKey, false);
    shot(QStringLiteral("window-calendar-nosidebar-light"), shotsWindow, window, false);
    // The next two pictures need the week view and a visible sidebar whatever the user has chosen,
    // so both keys are set outright.
    shotsSet(viewKey, QStringLiteral("week"));
    shotsSet(sidebarKey, true);
    // A static that each window built from here on would read. It is cleared before the week step
    // is set, so the next-week picture shows no search.
    calendar::WideBarShot::query = QStringLiteral("test");
    shot(QStringLiteral("window-calendar-search-light"), shotsWindow, window, false);
    calendar::WideBarShot::query.reset();
    calendar::WideBarShot::weekStep = 1;
    shot(QStringLiteral("window-calendar-nextweek-light"), shotsWindow, window, false);
    // Cleared at once, or the later entry, theme and behind pictures would also be asked for the
    // following week.
    calendar::WideBarShot::weekStep.reset();
    view.restore();
    sidebar.restore();

    // The entry panel with test templates, then quick entry.
    const ShotsSaved templates(calendar::EntryStore::templatesQAKey);
    calendar::TesselCalendarMenu::seedShotTemplates();
    shotsSet(calendar::HomeState::entryShotKey, true);
    shot(QStringLiteral("window-calendar-entry-light"), shotsWindow, window, false);
    shot(QStringLiteral("window-calendar-entry-dark"), shotsWindow, window, true);
    // Removed instead of restored: the flag exists for these two pictures, and left set it would
    // reach the later window pictures too.
    Defaults::standard().remove(QString::fromUtf8(calendar::HomeState::entryShotKey));
    for (const bool dark : {false, true}) {
        // The model is shared between both passes, so it is told of an opening before each view is
        // built; otherwise the dark picture would start from what the light one left.
        TesselQuickEntryModel::shared().willOpen();
        shot(
            QStringLiteral("quickentry-") + shotsWord(dark),
            [dark] {
                auto frame = std::make_unique<ShotFrame>(new TesselQuickEntryView, QSize(520, 420),
                                                         ShotFrame::Align::top);
                frame->setPadding(28);
                frame->setHugHeight(true);
                // Equal red, green and blue give a plain grey behind the panel: 0.18 for dark,
                // 0.86 for light.
                const qreal white = dark ? 0.18 : 0.86;
                frame->setBackground(QColor::fromRgbF(white, white, white, 1));
                return View(std::move(frame));
            },
            QSizeF(520, 420), dark);
    }
    // Held back until quick entry is drawn, so both groups are made with the test templates in
    // place.
    templates.restore();

    // Signed out.
    CalendarFeed::shared().shotSignedOut();
    for (const bool dark : {false, true}) {
        shot(QStringLiteral("panel-signedout-") + shotsWord(dark), shotsPanel, QSizeF(380, 640), dark);
        shot(
            QStringLiteral("settings-signedout-") + shotsWord(dark),
            [] { return shotsSettings(SettingsTab::alerts); }, settings, dark);
    }

    // The menu bar item.
    for (const bool dark : {false, true}) {
        const QString word = shotsWord(dark);
        // Twelve minutes out throughout, so the five pictures of a pass differ by mode and pill
        // alone. The date picture shows the pill although its name does not say so.
        bar(QStringLiteral("menubar-clock-") + word, dark, false, QStringLiteral("clock"), 12);
        bar(QStringLiteral("menubar-clock-meeting-") + word, dark, true, QStringLiteral("clock"), 12);
        bar(QStringLiteral("menubar-date-") + word, dark, true, QStringLiteral("date"), 12);
        bar(QStringLiteral("menubar-stacked-") + word, dark, false, QStringLiteral("stacked"), 12);
        bar(QStringLiteral("menubar-stacked-meeting-") + word, dark, true, QStringLiteral("stacked"), 12);
    }

    // The countdown pill in every style and tint.
    const ShotsSaved style(MeetingPill::styleKey);
    const ShotsSaved tint(MeetingPill::tintKey);
    for (const MeetingPill::Style s : MeetingPill::allStyles()) {
        for (const MeetingPill::Tint t : MeetingPill::allTints()) {
            // The item reads both keys when it is drawn, so they are stored before the inner
            // loops; each pair of style and tint then gives four pictures, two appearances by two
            // countdowns.
            shotsSet(MeetingPill::styleKey, MeetingPill::text(s));
            shotsSet(MeetingPill::tintKey, MeetingPill::text(t));
            for (const bool dark : {false, true}) {
                // The minutes are also part of the name: "6m" and "1m" keep the two pictures from
                // overwriting each other.
                for (const int minutes : {6, 1})
                    bar(QStringLiteral("countdown-%1-%2-%3m-%4")
                            .arg(MeetingPill::text(s), MeetingPill::text(t))
                            .arg(minutes)
                            .arg(shotsWord(dark)),
                        dark, true, QStringLiteral("stacked"), minutes);
            }
        }
    }
    style.restore();
    tint.restore();

    // Themes, dark on odd places.
    using calendar::TesselTheme;
    // The three keys are saved together before the first change, as the theme group alters them in
    // turn and puts them back at its end.
    const ShotsSaved themeID(TesselTheme::key);
    const ShotsSaved eventStyle(TesselTheme::eventStyleKey);
    const ShotsSaved sidebarStyle(TesselTheme::sidebarKey);
    // Needed besides the saved preference: restoring the key does not by itself switch the active
    // theme, and the id is wanted again for that last call.
    const QString savedTheme = Defaults::standard().value(QString::fromUtf8(TesselTheme::key)).toString();
    shotsSet(TesselTheme::sidebarKey, QStringLiteral("shaded"));
    // Does both halves, the stored id and the active theme, so views reading either one agree.
    const auto useTheme = [](const QString &id) {
        shotsSet(TesselTheme::key, id);
        TesselTheme::activate(id);
    };
    for (qsizetype i = 0; i < TesselTheme::all().size(); ++i) {
        const QString id = TesselTheme::all().at(i).id;
        // Positions count from 0: the theme at 2 is drawn light with solid events, the one at 3
        // dark with outlined events, the one at 4 light with tinted events. Reordering the list
        // changes which theme shows which style.
        shotsSet(TesselTheme::eventStyleKey, i == 2   ? QStringLiteral("solid")
                                             : i == 3 ? QStringLiteral("outline")
                                                      : QStringLiteral("tinted"));
        useTheme(id);
        shot(QStringLiteral("theme-") + id, shotsWindow, window, i % 2 == 1);
    }
    // Saved just here because the theme loop above must still run with the user's own setting; it
    // is restored right after the two classic pictures.
    const ShotsSaved nowLine(TesselTheme::nowLineKey);
    shotsSet(TesselTheme::eventStyleKey, QStringLiteral("tinted"));
    shotsSet(TesselTheme::nowLineKey, QStringLiteral("week"));
    useTheme(QStringLiteral("classic"));
    shot(QStringLiteral("classic-week-light"), shotsWindow, window, false);
    shot(QStringLiteral("classic-week-dark"), shotsWindow, window, true);
    nowLine.restore();
    // The look comes before the theme in the name: "sidebar-dark-classic-light" is a dark sidebar
    // in the classic theme under the light appearance.
    for (const char *id : {"classic", "tessel"}) {
        useTheme(QString::fromUtf8(id));
        for (const char *look : {"dark", "flat"}) {
            shotsSet(TesselTheme::sidebarKey, QString::fromUtf8(look));
            shot(QStringLiteral("sidebar-%1-%2-light").arg(QString::fromUtf8(look), QString::fromUtf8(id)),
                 shotsWindow, window, false);
        }
    }
    shotsSet(TesselTheme::sidebarKey, QStringLiteral("shaded"));
    // The loop above ends on "tessel", so this makes graphite follow classic instead, with the
    // sidebar back to shaded.
    useTheme(QStringLiteral("classic"));
    useTheme(QStringLiteral("graphite"));
    shot(
        QStringLiteral("settings-appearance-graphite-dark"),
        [] { return shotsSettings(SettingsTab::appearance); }, settings, true);
    themeID.restore();
    sidebarStyle.restore();
    eventStyle.restore();
    // Runs after the keys are restored, so the active theme matches the stored one again. With no
    // stored id the text is empty and "classic" is used.
    TesselTheme::activate(savedTheme.isEmpty() ? QStringLiteral("classic") : savedTheme);

    // The calendar window's fixtures.
    for (const bool dark : {false, true}) {
        const QString word = shotsWord(dark);
        shot(
            QStringLiteral("menu-") + word,
            [dark] {
                // The frame takes a plain pointer, so the unique_ptr must give the menu up;
                // otherwise it would delete the widget at the end of this statement.
                auto frame = std::make_unique<ShotFrame>(calendar::TesselCalendarMenu::shotMenu().release(),
                                                         QSize(318, 330), ShotFrame::Align::centre);
                frame->setPadding(24);
                frame->setFillWidth(false);
                frame->setHugHeight(true);
                const qreal white = dark ? 0.2 : 0.85;
                frame->setBackground(QColor::fromRgbF(white, white, white, 1));
                return View(std::move(frame));
            },
            QSizeF(318, 330), dark);
        shot(
            QStringLiteral("askai-") + word, [] { return calendar::TesselCalendarMenu::shotAskAI(); },
            QSizeF(580, 640), dark);
        shot(
            QStringLiteral("address-") + word,
            [] {
                auto frame =
                    std::make_unique<ShotFrame>(calendar::TesselCalendarMenu::shotAddress().release(),
                                                QSize(520, 560), ShotFrame::Align::centre);
                frame->setHugHeight(true);
                // Asked for inside the lambda, which runs after the renderer sets the appearance,
                // so the ground follows light or dark without capturing the flag.
                frame->setBackground(calendar::Theme::ground());
                return View(std::move(frame));
            },
            QSizeF(520, 560), dark);
        shot(
            QStringLiteral("event-card-") + word,
            [] { return calendar::TesselCalendarMenu::shotEventCard(false); }, QSizeF(400, 1100), dark);
        // Called after the picture is written and before the next card is built, so each card is
        // closed off before another one starts, also across the two passes.
        calendar::TesselCalendarMenu::shotEventCardDone();
        shot(
            QStringLiteral("event-card-optional-") + word,
            [] { return calendar::TesselCalendarMenu::shotEventCard(true); }, QSizeF(400, 1100), dark);
        calendar::TesselCalendarMenu::shotEventCardDone();
    }

    // A calendar behind the account.
    calendar::TesselCalendarMenu::shotBehind(true);
    shot(QStringLiteral("window-calendar-behind-light"), shotsWindow, window, false);
    shot(
        QStringLiteral("settings-calendars-behind-light"),
        [] { return shotsSettings(SettingsTab::calendars); }, QSizeF(760, 1100), false);
    calendar::TesselCalendarMenu::shotBehind(false);

    // One line for the whole run: it names the folder on success but not which picture failed. The
    // status below carries the same answer for scripts.
    const QString line =
        ok ? QStringLiteral("PASS shots: ") + dir : QStringLiteral("FAIL shots: a render failed");
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace tessel::menubar::Selftests
