/*
 * Builds the home view's menus as plain row values whose actions run later, when a row is chosen.
 * Ticks, badges and the presence of rows are worked out while building, whereas the actions look
 * again at the state, the layout or the hooks when they run, since these may have changed in
 * between. HomeMenus itself holds only a reference to the home state, so actions capture a pointer
 * to that state and make a fresh HomeMenus where they need one; the state must outlive the rows.
 * Changes to the saved sets are put back into the state, which is where the next build reads them.
 */
#include "calendar/home/HomeMenus.h"

#include "calendar/home/HomeState.h"
#include "calendar/home/SystemHotkeys.h"
#include "calendar/import/FantasticalImport.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "calendar/store/CalendarStore.h"
#include "kits/diagnostics/Usage.h"

#include <algorithm>

namespace tessel::calendar {

namespace {
// The set menu's digits: All Calendars and up to eight saved sets.
constexpr int homeMenuSetDigits = 8;

CMItem homeMenuRow(const QString &title, const QString &symbol, std::function<void()> action)
{
    CMItem row(title);
    row.symbol = symbol;
    row.action = std::move(action);
    return row;
}
} // namespace

QString HomeMenus::setLabel() const
{
    return CalendarSets::label(m_state.store(), m_state.sets());
}

QString HomeMenus::clashTitle(const QSet<int> &taken, qsizetype setCount)
{
    // Digit 1 belongs to All Calendars, so n sets use the digits 1 to n + 1. With 3 sets and the
    // digits 2, 4 and 7 taken, the bound is 4 and the title names Alt+2 and Alt+4; with 12 sets
    // the bound stops at 9.
    const int bound = int(std::min<qsizetype>(setCount, homeMenuSetDigits)) + 1;
    QList<int> digits;
    for (const int digit : taken)
        if (digit >= 1 && digit <= bound) digits.append(digit);
    if (digits.isEmpty()) return {};
    // A QSet has no order of its own; sorting keeps the title the same from one build to the next.
    std::sort(digits.begin(), digits.end());
    QStringList keys;
    for (const int digit : digits)
        keys.append(QStringLiteral("Alt+%1").arg(digit));
    return keys.join(QStringLiteral(", ")) +
           QStringLiteral(" used by the desktop: change in Keyboard Shortcuts");
}

QList<CMItem::Section> HomeMenus::setMenuItems(std::optional<QSet<int>> taken) const
{
    CalendarStore &store = m_state.store();
    const QList<CalendarSet> sets = m_state.sets();
    const QString label = setLabel();

    CMItem::Section first;
    // The capture refers to the store object itself, not to the local name, so it stays valid
    // after this function returns for as long as the store lives.
    CMItem all = homeMenuRow(QString::fromLatin1(CalendarSets::allName), {},
                             [&store] { CalendarSets::apply(nullptr, store); });
    all.key = Qt::Key_1;
    all.mods = Qt::AltModifier;
    // The label is compared by name, here and for each set below, so the ticks agree with the text
    // setLabel gives.
    all.checked = label == QLatin1String(CalendarSets::allName);
    first.append(all);
    // Sets past the eighth get no row and no key here, yet they are still listed under "Remove
    // Set" below.
    for (int i = 0; i < std::min<qsizetype>(sets.size(), homeMenuSetDigits); ++i) {
        const CalendarSet &set = sets.at(i);
        // The row acts on whatever set holds its place when it runs: a key claimed while the window
        // shows keeps meaning "the n-th saved set" as the list changes.
        CMItem row = homeMenuRow(set.name, {}, [state = &m_state, i] { HomeMenus(*state).applySet(i); });
        // Counts on from Alt+2 for the first set to Alt+9 for the eighth; the key codes of the
        // digits follow one another.
        row.key = Qt::Key(Qt::Key_2 + i);
        row.mods = Qt::AltModifier;
        row.checked = label == set.name;
        first.append(row);
    }
    // Only an absent argument makes the desktop be asked. An empty set is an answer in itself: no
    // digit is taken and no warning row appears.
    const QString clash = clashTitle(taken ? *taken : SystemHotkeys::takenControlDigits(), sets.size());
    if (!clash.isEmpty()) {
        CMItem row(clash, QStringLiteral("sets.keyclash"));
        row.symbol = QStringLiteral("keyboard");
        row.action = [] { SystemHotkeys::openKeyboardShortcuts(); };
        first.append(row);
    }

    // The actions copy this pointer instead of `this`, because they may run after this HomeMenus
    // object has gone.
    HomeState *state = &m_state;
    CMItem::Section second;
    second.append(homeMenuRow(QStringLiteral("Save as a Set"), QStringLiteral("plus.circle"),
                              [state] { state->setNaming(true); }));
    // Left out when there are no sets, which would otherwise give an empty submenu.
    if (!sets.isEmpty()) {
        CMItem remove(QStringLiteral("Remove Set"));
        remove.symbol = QStringLiteral("minus.circle");
        CMItem::Section rows;
        for (const CalendarSet &set : sets) {
            CMItem row(set.name);
            row.destructive = true;
            // Captures the set itself, unlike the numbered rows: a removal must hit the set the
            // row names, even if the list has shifted since the menu was built.
            row.action = [state, set] { HomeMenus(*state).removeSet(set); };
            rows.append(row);
        }
        remove.children = {rows};
        second.append(remove);
    }
    second.append(homeMenuRow(QStringLiteral("Manage Calendars"), QStringLiteral("slider.horizontal.3"),
                              [state] { state->setSheet(HomeState::Sheet::calendars); }));
    second.append(homeMenuRow(QStringLiteral("Import from Fantastical"),
                              QStringLiteral("square.and.arrow.down"),
                              [state] { HomeMenus(*state).importFantastical(); }));
    const QList<FantasticalImport::Subscription> missing =
        FantasticalImport::missingSubscriptions(store.calendars());
    // The badge counts the rows of the submenu, so with nothing missing the whole entry is left
    // out.
    if (!missing.isEmpty()) {
        CMItem subscribe(QStringLiteral("Add Fantastical-only calendars"));
        subscribe.symbol = QStringLiteral("calendar.badge.plus");
        subscribe.badge = QString::number(missing.size());
        CMItem::Section rows;
        for (const FantasticalImport::Subscription &subscription : missing)
            rows.append(homeMenuRow(subscription.title, QStringLiteral("calendar"),
                                    [subscription] { FantasticalImport::subscribe(subscription); }));
        subscribe.children = {rows};
        second.append(subscribe);
    }
    if (TesselCalendarMenu::openImport())
        second.append(homeMenuRow(QStringLiteral("Add calendars from Google, Outlook, Apple…"),
                                  QStringLiteral("tray.and.arrow.down"), [] {
                                      // The hook is tested again when the row runs, because it may
                                      // have been cleared since the menu was built, and calling an
                                      // empty std::function throws.
                                      if (TesselCalendarMenu::openImport())
                                          TesselCalendarMenu::openImport()();
                                  }));
    return {first, second};
}

QString HomeMenus::scopeOfMode(const QString &mode)
{
    if (mode == QLatin1String(HomeState::stripMode)) return QStringLiteral("day");
    if (mode == QLatin1String(HomeState::yearMode)) return QStringLiteral("year");
    if (mode == QLatin1String(HomeState::agendaMode)) return QStringLiteral("month");
    return {};
}

QString HomeMenus::modeOfScope(const QString &scope)
{
    // Searches the three modes through scopeOfMode instead of keeping a second table, so the two
    // directions cannot drift apart. "year" gives the year mode; "week" matches none and gives an
    // empty string.
    for (const char *mode : {HomeState::stripMode, HomeState::agendaMode, HomeState::yearMode})
        if (scopeOfMode(QString::fromLatin1(mode)) == scope) return QString::fromLatin1(mode);
    return {};
}

QList<CMItem::Section> HomeMenus::viewMenuItems() const
{
    HomeState *state = &m_state;
    // Kept as a function, since it is asked twice: now for the tick, and again when a row runs, by
    // which time the window may have another layout.
    const auto showsScopes = [state] {
        const HomeLayout::Kind kind = state->layoutKind();
        return kind == HomeLayout::Kind::wide || kind == HomeLayout::Kind::medium;
    };
    const QString shown = showsScopes() ? modeOfScope(m_state.wideView()) : m_state.mode();
    // `shown` is captured by reference, which holds only because modeRow is used within this call.
    // The row's action must not capture it; it takes the state, the mode's constant and
    // showsScopes by value.
    const auto modeRow = [state, &shown, showsScopes](const QString &title, const QString &symbol,
                                                      const char *value) {
        CMItem row = homeMenuRow(title, symbol, [state, value, showsScopes] {
            const QString mode = QString::fromLatin1(value);
            // The mode is set in every layout and the scope only where scopes show, so a window
            // narrowed later still has the chosen mode.
            state->setMode(mode);
            if (showsScopes()) state->setWideView(scopeOfMode(mode));
        });
        // While the week or the quarter shows, `shown` is empty and no row is ticked.
        row.checked = shown == QLatin1String(value);
        return row;
    };
    CMItem::Section first{
        modeRow(QStringLiteral("DuzEradez"), QStringLiteral("rectangle.split.3x1"), HomeState::stripMode),
        modeRow(QStringLiteral("Month and Agenda"), QStringLiteral("calendar"), HomeState::agendaMode),
        modeRow(QStringLiteral("Year"), QStringLiteral("square.grid.3x3"), HomeState::yearMode)};

    const auto sheetRow = [state](const QString &title, const QString &symbol, HomeState::Sheet sheet) {
        return homeMenuRow(title, symbol, [state, sheet] { state->setSheet(sheet); });
    };
    CMItem::Section second;
    second.append(sheetRow(QStringLiteral("Ask AI"), QStringLiteral("sparkles"), HomeState::Sheet::ask));
    CMItem notifications =
        sheetRow(QStringLiteral("Notifications"), QStringLiteral("tray"), HomeState::Sheet::notifications);
    // A count of zero leaves the badge unset instead of showing "0".
    if (const int badge = m_state.invites().badge(); badge >= 1) notifications.badge = QString::number(badge);
    second.append(notifications);
    second.append(sheetRow(QStringLiteral("Calendars"), QStringLiteral("list.bullet.circle"),
                           HomeState::Sheet::calendars));
    second.append(homeMenuRow(QStringLiteral("Settings"), QStringLiteral("gearshape"), [state] {
        Usage::record(Usage::Feature::settingsOpen);
        state->setSheet(HomeState::Sheet::settings);
    }));
    if (TesselCalendarMenu::openAppSettings()) {
        CMItem app = homeMenuRow(QStringLiteral("Alerts and app settings"), QStringLiteral("bell.badge"), [] {
            // Tested again at run time for the same reason as the import hook in the set menu.
            if (TesselCalendarMenu::openAppSettings()) TesselCalendarMenu::openAppSettings()();
        });
        app.key = Qt::Key_Comma;
        app.mods = Qt::ControlModifier;
        second.append(app);
    }
    return {first, second};
}

void HomeMenus::applySet(int index) const
{
    const QList<CalendarSet> sets = m_state.sets();
    // The index comes from a row built earlier, and the list may have become shorter since; a
    // place that is gone does nothing.
    if (index < 0 || index >= sets.size()) return;
    const CalendarSet set = sets.at(index);
    CalendarSets::apply(&set, m_state.store());
}

void HomeMenus::importFantastical() const
{
    std::optional<FantasticalImport::Source> source = FantasticalImport::source(true);
    if (!source) source = FantasticalImport::source(false);
    if (!source) {
        m_state.notice().show(QStringLiteral("Fantastical's settings were not found on this computer."), {});
        return;
    }
    const QString report = FantasticalImport::run(*source, m_state.store());
    // Read back from the saved sets after the import, so that the state holds what is stored and
    // the next menu shows it.
    m_state.setSets(CalendarSets::saved());
    // The notice takes the first two lines on one line: a report of "a", "b" and "c" shows as "a;
    // b".
    m_state.notice().show(report.split(QLatin1Char('\n')).mid(0, 2).join(QStringLiteral("; ")), {});
}

void HomeMenus::removeSet(const CalendarSet &set) const
{
    const QList<CalendarSet> previous = m_state.sets();
    // The place must be found before the removal, as the undo below needs it; -1 means the set was
    // not in the state's list.
    const qsizetype index = previous.indexOf(set);
    m_state.setSets(CalendarSets::remove(set));
    HomeState *state = &m_state;
    m_state.notice().show(QStringLiteral("Removed set: ") + set.name, [state, set, index] {
        // Sets saved since the removal stay; the removed one returns to its place when still gone.
        QList<CalendarSet> now = CalendarSets::saved();
        const bool present = std::any_of(now.cbegin(), now.cend(),
                                         [&set](const CalendarSet &other) { return other.id == set.id; });
        // The list may have shrunk since, so the old place is clamped to it: a set from place 4
        // returns at place 2, the end, when only two sets remain. An unknown place also means the
        // end.
        if (!present) now.insert(std::clamp<qsizetype>(index < 0 ? now.size() : index, 0, now.size()), set);
        // Saved first and then given to the state, so storage and menu hold the same list.
        CalendarSets::setSaved(now);
        state->setSets(now);
    });
}

} // namespace tessel::calendar
