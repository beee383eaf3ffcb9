/*
 * Drives the Appearance page as a user would and checks it against the stored settings, the
 * recorded counts, the active theme and the shared menu bar clock. A test first stores whatever
 * should be there beforehand, then builds the page over the test AppState, clicks a segment,
 * swatch or switch, and reads the page back through the helper functions, which see just the
 * visible rows. The stored defaults, the counts, the active theme and MenuBarClock::shared() are
 * reached globally and not through the page, so init() and cleanup() reset what would leak from
 * one test into the next. Pending events have to run before the page is read, because rows appear,
 * vanish and change their text in answer to stored values.
 */
#include "calendar/look/TesselTheme.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/clock/ClockFormat.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Segments.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/AppearanceSettings.h"
#include "menubar/settings/ThemeGrid.h"
#include "menubar/settings/ThemePick.h"
#include "platform/Defaults.h"
#include "support/BrimwellStandIn.h"
#include "support/RecordingStatusButton.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;
using calendar::TesselTheme;

// The Appearance page: what it marks on a fresh system, what each pick writes, redraws and counts,
// the rows that come and go with the tray choices, the clock format's "Yours", and stored values
// the page does not know.
class tst_AppearanceSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void freshDefaults();
    void rowsFollowTheTrayFace_data();
    void rowsFollowTheTrayFace();
    void yoursForAFormatOfNoPreset();
    void storedPresetIsMarked();
    void switchOffHidesTheCountdown();
    void detailsFollowTheStoredValue_data();
    void detailsFollowTheStoredValue();
    void unknownValuesMarkNothing();
    void brimwellInstalledDetails();
    void swatchPickWritesActivatesAndCounts();
    void picksWriteAndCount_data();
    void picksWriteAndCount();
    void countdownPicksForceARender();
    void gridColumnsFollowTheWidth();

private:
    // Declared before the state, so it also outlives it if the members are destroyed without
    // cleanup().
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppState> m_state;
};

namespace {
// Writes straight to the store and past the page, as if the value had been there from an earlier
// run. Call it before building the page when the test is about what the page shows on opening.
void appearanceSet(const char *key, const QVariant &value)
{
    Defaults::standard().setValue(QLatin1String(key), value);
}

// Lists the rows a user would see. Events run first so that rows shown or hidden by the last
// change have settled. isVisibleTo(page) asks whether the row is hidden within the page, not
// whether the page itself is on screen. The order is that of the child objects, which
// freshDefaults() compares with the expected order of the page.
QList<Row *> appearanceRows(QWidget *page)
{
    QApplication::processEvents();
    QList<Row *> rows;
    for (Row *r : page->findChildren<Row *>())
        if (r->isVisibleTo(page)) rows.append(r);
    return rows;
}

// Matches the label text exactly and gives null for a row that is hidden as well as for one that
// does not exist; the tests use that null to prove a row has gone. Look a row up again after a
// pick instead of keeping the pointer, as the page may have changed in the meantime.
Row *appearanceRow(QWidget *page, const QString &label)
{
    for (Row *r : appearanceRows(page))
        if (r->labelWidget()->text() == label) return r;
    return nullptr;
}

// The visible labels in one list, so a single comparison catches a missing row, an extra row and a
// wrong order.
QStringList appearanceLabels(QWidget *page)
{
    QStringList labels;
    for (Row *r : appearanceRows(page))
        labels.append(r->labelWidget()->text());
    return labels;
}

// A row's picker: beside its label, or (the clock formats) on the line under it.
Segments *appearanceSegmentsOf(QWidget *page, const QString &label)
{
    // The row must be visible before its picker is searched for. The picker is then found by its
    // accessible name, which has to equal the row's label, because it need not be a child of the
    // row.
    if (!appearanceRow(page, label)) return nullptr;
    for (Segments *segments : page->findChildren<Segments *>())
        if (segments->isVisibleTo(page) && segments->accessibleName() == label) return segments;
    return nullptr;
}

// The titles of the marked segments of a row (empty when none is marked).
QStringList appearanceMarked(QWidget *page, const QString &label)
{
    // The bracketed texts can match no segment title, so a missing row or picker fails the
    // comparison with a readable reason and is not taken for "nothing marked", which is the empty
    // list.
    if (!appearanceRow(page, label)) return {QStringLiteral("<no row>")};
    Segments *segments = appearanceSegmentsOf(page, label);
    if (!segments) return {QStringLiteral("<no segments>")};
    QStringList marked;
    for (int i : segments->selectedIndexes())
        marked.append(segments->options().at(i).title);
    return marked;
}

// Clicks the middle of the segment with this title, by position as a mouse would. A failed check
// in here leaves this helper alone: the test is marked as failed, but the caller carries on with
// its next line.
void appearanceClick(QWidget *page, const QString &label, const QString &title)
{
    Segments *segments = appearanceSegmentsOf(page, label);
    QVERIFY2(segments, qPrintable(label));
    for (int i = 0; i < segments->options().size(); ++i) {
        if (segments->options().at(i).title != title) continue;
        QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(i).center());
        // Lets the page react before the caller reads it. The picker is not touched after this,
        // since the pick may change its segments, as when "Yours" drops out of the clock formats.
        QApplication::processEvents();
        return;
    }
    QFAIL(qPrintable(QStringLiteral("no segment ") + title));
}

// Returns a list and not a single id, so that no marked swatch and two marked swatches both show
// up as a mismatch.
QStringList appearanceSelectedThemes(AppearanceSettings &page)
{
    QApplication::processEvents();
    QStringList ids;
    for (ThemePick *pick : page.themeGrid()->picks())
        if (pick->selected()) ids.append(pick->theme().id);
    return ids;
}

// Looks the format up by id, so the tests do not spell out its tokens. An id that no preset has
// gives a default-constructed format, so callers must pass one from ClockFormat::presets().
ClockFormat appearancePreset(const QString &id)
{
    for (const ClockPreset &preset : ClockFormat::presets())
        if (preset.id == id) return preset.format;
    return {};
}
} // namespace

void tst_AppearanceSettings::init()
{
    // The home comes first, so that the state is made inside it.
    m_home = std::make_unique<test::TempHome>();
    m_state = AppState::makeForTesting();
    // The recorded counts and the active theme belong to the whole process and would otherwise
    // carry over from the test before. Many tests compare the complete list of counts, so it has
    // to start empty.
    Stats::clearRecorded();
    TesselTheme::activate(QLatin1String(TesselTheme::defaultId));
}

void tst_AppearanceSettings::cleanup()
{
    // Reverse order of init(): the state goes while its home still exists.
    m_state.reset();
    m_home.reset();
    // swatchPickWritesActivatesAndCounts() leaves another theme active, and removing the home does
    // not undo that.
    TesselTheme::activate(QLatin1String(TesselTheme::defaultId));
}

void tst_AppearanceSettings::freshDefaults()
{
    AppearanceSettings page(*m_state);
    page.resize(640, 1400);
    page.show();
    // "Clock format" is absent because the fresh layout is two lines, and that row goes with the
    // one-line clock.
    QCOMPARE(appearanceLabels(&page),
             (QStringList{"Light or dark", "Sidebar", "Font", "Events", "Current time", "Menu bar shows",
                          "Clock layout", "Dropdown", "Show the next meeting in the menu bar", "Countdown",
                          "Countdown color"}));
    // Exactly one segment is marked in each of these rows although the user has picked nothing
    // yet. The switch row has no segments, so it is checked apart from them.
    const QList<QPair<QString, QString>> marked{
        {"Light or dark", "Automatic"}, {"Sidebar", "Shaded"},          {"Font", "Default"},
        {"Events", "Tinted"},           {"Current time", "Whole week"}, {"Menu bar shows", "Time and date"},
        {"Clock layout", "Two lines"},  {"Dropdown", "Timeline"},       {"Countdown", "Two layers"},
        {"Countdown color", "Gold"}};
    for (const auto &[label, title] : marked)
        QCOMPARE(appearanceMarked(&page, label), QStringList{title});
    auto *next =
        qobject_cast<GoldSwitch *>(appearanceRow(&page, "Show the next meeting in the menu bar")->trailing());
    QVERIFY(next && next->isChecked());
    QCOMPARE(appearanceSelectedThemes(page), QStringList{"classic"});
    QStringList titles;
    // Card titles are found by object name, so renaming "cardTitle" in the page would leave this
    // list empty.
    for (const KitLabel *label : page.findChildren<KitLabel *>(QStringLiteral("cardTitle")))
        if (label->isVisibleTo(&page)) titles.append(label->text());
    QCOMPARE(titles, (QStringList{"THEME", "LOOK", "MENU BAR"}));
    QStringList order;
    for (ThemePick *pick : page.themeGrid()->picks())
        order.append(pick->theme().id);
    QCOMPARE(order, (QStringList{"classic", "tessel", "graphite", "sage", "harbor", "rose", "midnight",
                                 "paper", "contrast"}));
    // The swatch is announced with the theme's name and its blurb, joined as "<name> theme,
    // <blurb>".
    QCOMPARE(page.themeGrid()->picks().first()->accessibleName(),
             TesselTheme::all().first().name + " theme, " + TesselTheme::all().first().blurb);
    // Building and showing the page must count nothing; counts stand for picks.
    QVERIFY(Stats::recorded().isEmpty());
}

// The layout row needs the clock face, and the format row needs the clock face and the one-line
// layout together. The date and mark cases store "line" as well, to show that the layout alone
// does not bring the format row back.
void tst_AppearanceSettings::rowsFollowTheTrayFace_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("layoutRow");
    QTest::addColumn<bool>("formatRow");
    QTest::addRow("clock, two lines") << "clock"
                                      << "stacked" << true << false;
    QTest::addRow("clock, one line") << "clock"
                                     << "line" << true << true;
    QTest::addRow("date") << "date"
                          << "line" << false << false;
    QTest::addRow("mark") << "mark"
                          << "line" << false << false;
}

void tst_AppearanceSettings::rowsFollowTheTrayFace()
{
    QFETCH(QString, icon);
    QFETCH(QString, layout);
    QFETCH(bool, layoutRow);
    QFETCH(bool, formatRow);
    // The layout is stored before the page exists, while the face is picked by a click, so the
    // rows have to follow a mixture of a loaded value and a live change.
    appearanceSet(MenuBarClock::layoutKey, layout);
    AppearanceSettings page(*m_state);
    page.show();
    appearanceClick(&page, "Menu bar shows",
                    icon == "clock"  ? "Time and date"
                    : icon == "date" ? "Date"
                                     : "Mark");
    // In the clock cases the clicked segment is the one a fresh system marks already; the stored
    // value must read "clock" after it all the same.
    QCOMPARE(Defaults::standard().stringValue(QLatin1String(MenuBarClock::modeKey)),
             std::optional<QString>(icon));
    QApplication::processEvents();
    QCOMPARE(appearanceRow(&page, "Clock layout") != nullptr, layoutRow);
    QCOMPARE(appearanceRow(&page, "Clock format") != nullptr, formatRow);
    // "Menu bar shows" counts nothing.
    QVERIFY(Stats::recorded().isEmpty());
}

void tst_AppearanceSettings::yoursForAFormatOfNoPreset()
{
    // Dropping the last token of a preset gives a format that matches no preset, which is what
    // makes the page report "custom" and offer "Yours".
    ClockFormat own = appearancePreset("apple");
    own.tokens.removeLast();
    own.save(Defaults::standard());
    // Without the one-line layout the "Clock format" row would not be shown at all.
    appearanceSet(MenuBarClock::layoutKey, "line");
    AppearanceSettings page(*m_state);
    page.show();
    QCOMPARE(page.clockPreset(), QStringLiteral("custom"));
    Row *row = appearanceRow(&page, "Clock format");
    QVERIFY(row);
    auto *segments = appearanceSegmentsOf(&page, "Clock format");
    QStringList titles;
    // "Yours" comes after the four presets, so the list has five entries here.
    for (const Segments::Option &option : segments->options())
        titles.append(option.title);
    QCOMPARE(titles,
             (QStringList{"7:05PM || Nov 28", "Sat Nov 28  7:05 PM", "7:05 PM", "19:05  Sat 28", "Yours"}));
    QCOMPARE(appearanceMarked(&page, "Clock format"), QStringList{"Yours"});
    QCOMPARE(row->detailWidget()->text(), QStringLiteral("Your own format, read from Brimwell."));

    // Picking "Yours" while it is marked keeps the user's own tokens and counts nothing.
    appearanceClick(&page, "Clock format", "Yours");
    QCOMPARE(ClockFormat::load(Defaults::standard()), own);
    QCOMPARE(page.clockPreset(), QStringLiteral("custom"));
    QVERIFY(Stats::recorded().isEmpty());

    // A preset overwrites the user's format in the store, reaches the shared clock at once and
    // counts once. No custom format is left to offer, so the segments go from five to four and the
    // detail returns to the general hint.
    appearanceClick(&page, "Clock format", "7:05 PM");
    QCOMPARE(ClockFormat::load(Defaults::standard()), appearancePreset("time"));
    QCOMPARE(MenuBarClock::shared().format(), appearancePreset("time"));
    QCOMPARE(Stats::recorded(), QStringList{"menubar.format"});
    QCOMPARE(page.clockPreset(), QStringLiteral("time"));
    QCOMPARE(appearanceMarked(&page, "Clock format"), QStringList{"7:05 PM"});
    QCOMPARE(appearanceSegmentsOf(&page, "Clock format")->options().size(), 4);
    QCOMPARE(appearanceRow(&page, "Clock format")->detailWidget()->text(),
             QStringLiteral("Tap a format; the menu bar changes at once."));
}

void tst_AppearanceSettings::storedPresetIsMarked()
{
    // The same preset as in the test above, this time with its tokens untouched: the page
    // recognizes it by its content and marks its title, with no "Yours" text in the detail.
    appearancePreset("apple").save(Defaults::standard());
    appearanceSet(MenuBarClock::layoutKey, "line");
    AppearanceSettings page(*m_state);
    page.show();
    QCOMPARE(appearanceMarked(&page, "Clock format"), QStringList{"Sat Nov 28  7:05 PM"});
    QCOMPARE(appearanceRow(&page, "Clock format")->detailWidget()->text(),
             QStringLiteral("Tap a format; the menu bar changes at once."));
}

void tst_AppearanceSettings::switchOffHidesTheCountdown()
{
    int hooks = 0;
    // Counts the calls that tell the rest of the program that the menu text setting changed; one
    // is expected for each flip of the switch.
    m_state->onMenuTextChange = [&hooks] { ++hooks; };
    AppearanceSettings page(*m_state);
    page.show();
    const QString label = "Show the next meeting in the menu bar";
    // The divider separates this row from the countdown rows below it, so it has to go when they
    // are hidden and this row becomes the last one.
    QVERIFY(appearanceRow(&page, label)->hasDivider());
    // The click goes to the switch itself, at its middle, since no position is given.
    QTest::mouseClick(appearanceRow(&page, label)->trailing(), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(Defaults::standard().boolValue(QLatin1String(MenuBarClock::pillKey)),
             std::optional<bool>(false));
    // The stored value and the AppState must agree: the page changes both with one click.
    QVERIFY(!m_state->menuText());
    QCOMPARE(hooks, 1);
    QVERIFY(!appearanceRow(&page, "Countdown"));
    QVERIFY(!appearanceRow(&page, "Countdown color"));
    QVERIFY(!appearanceRow(&page, label)->hasDivider());
    QVERIFY(!qobject_cast<GoldSwitch *>(appearanceRow(&page, label)->trailing())->isChecked());

    // The way back: both countdown rows return, and the hook has now run twice, once for off and
    // once for on.
    QTest::mouseClick(appearanceRow(&page, label)->trailing(), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(Defaults::standard().boolValue(QLatin1String(MenuBarClock::pillKey)), std::optional<bool>(true));
    QVERIFY(appearanceRow(&page, "Countdown"));
    QVERIFY(appearanceRow(&page, "Countdown color"));
    QCOMPARE(hooks, 2);
}

// The keys are written out as text and not taken from the constants in the code, so a renamed key,
// which would lose what users have stored, fails here. A case can name a row that is visible on a
// fresh system, as the test changes nothing but the one value.
void tst_AppearanceSettings::detailsFollowTheStoredValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("detail");
    QTest::addRow("sidebar dark")
        << "theme.sidebar"
        << "dark"
        << "Sidebar"
        << "The sidebar is drawn dark beside a light calendar; in dark mode the whole "
           "window is dark.";
    QTest::addRow("sidebar flat") << "theme.sidebar"
                                  << "flat"
                                  << "Sidebar"
                                  << "One tone: the sidebar on the calendar's own background.";
    QTest::addRow("events solid") << "theme.eventStyle"
                                  << "solid"
                                  << "Events"
                                  << "Each event filled with its calendar's color.";
    QTest::addRow("events outline") << "theme.eventStyle"
                                    << "outline"
                                    << "Events"
                                    << "Each event outlined in its calendar's color.";
    QTest::addRow("now today") << "theme.nowLine"
                               << "today"
                               << "Current time"
                               << "A line across today's column.";
    QTest::addRow("date page") << "menubar.icon"
                               << "date"
                               << "Menu bar shows"
                               << "Today's date on a small calendar page.";
    QTest::addRow("mark") << "menubar.icon"
                          << "mark"
                          << "Menu bar shows"
                          << "The Tessel Calendar mark.";
    // Holds just while no Brimwell is installed; brimwellInstalledDetails() covers the other text.
    QTest::addRow("clock, no Brimwell") << "menubar.icon"
                                        << "clock"
                                        << "Menu bar shows"
                                        << "The time and date, beside the desktop's own clock.";
    // This value also brings up the "Clock format" row, the "format below" that the text speaks
    // of.
    QTest::addRow("one line") << "menubar.layout"
                              << "line"
                              << "Clock layout"
                              << "One line, in the format below.";
    QTest::addRow("month panel") << "menubar.panel"
                                 << "month"
                                 << "Dropdown"
                                 << "The next meeting, then the month and the day's agenda.";
    QTest::addRow("minutes only") << "menubar.countdown.style"
                                  << "minutesOnly"
                                  << "Countdown"
                                  << "Only the minutes; the name is in the dropdown.";
    QTest::addRow("minutes first") << "menubar.countdown.style"
                                   << "minutesFirst"
                                   << "Countdown"
                                   << "The minutes in bold first, the name beside them.";
    QTest::addRow("warm") << "menubar.countdown.color"
                          << "warm"
                          << "Countdown color"
                          << "Gold, turning orange 10 minutes out and red at 2.";
    QTest::addRow("clear") << "menubar.countdown.color"
                           << "clear"
                           << "Countdown color"
                           << "No fill: the type takes the menu bar's own color.";
}

void tst_AppearanceSettings::detailsFollowTheStoredValue()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, label);
    QFETCH(QString, detail);
    AppearanceSettings page(*m_state);
    page.show();
    // Written while the page shows: the row follows at once.
    Defaults::standard().setValue(key, value);
    // The row is looked up after the events have run, because the stored value may change which
    // rows are visible.
    QApplication::processEvents();
    Row *row = appearanceRow(&page, label);
    QVERIFY(row);
    QCOMPARE(row->detailWidget()->text(), detail);
}

// Stored values that the page has no segment or swatch for, such as those of another release, must
// not be shown as some other choice. Nothing is marked, but the detail line still has a sentence
// to show.
void tst_AppearanceSettings::unknownValuesMarkNothing()
{
    appearanceSet(TesselTheme::sidebarKey, "glass");
    appearanceSet("menubar.countdown.style", "ticker");
    appearanceSet("menubar.countdown.color", "neon");
    appearanceSet(TesselTheme::key, "aurora");
    AppearanceSettings page(*m_state);
    page.show();
    QCOMPARE(appearanceMarked(&page, "Sidebar"), QStringList());
    QCOMPARE(appearanceRow(&page, "Sidebar")->detailWidget()->text(),
             QStringLiteral("A shade apart from the calendar, in this theme's second tone."));
    QCOMPARE(appearanceMarked(&page, "Countdown"), QStringList());
    QCOMPARE(appearanceRow(&page, "Countdown")->detailWidget()->text(),
             QStringLiteral("The minutes on top, the name small underneath."));
    QCOMPARE(appearanceMarked(&page, "Countdown color"), QStringList());
    QCOMPARE(appearanceRow(&page, "Countdown color")->detailWidget()->text(),
             QStringLiteral("One color the whole time."));
    // An unknown theme id selects no swatch, and it neither adds one to the grid nor removes one.
    QCOMPARE(appearanceSelectedThemes(page), QStringList());
    QCOMPARE(page.themeGrid()->picks().size(), TesselTheme::all().size());
}

void tst_AppearanceSettings::brimwellInstalledDetails()
{
    // Has to come before the page, which looks for Brimwell when it is made; an entry installed
    // later would miss that question.
    test::BrimwellStandIn::installDesktopEntry();
    AppearanceSettings page(*m_state);
    page.show();
    // Asked on a worker when the page is made; the detail follows the answer.
    QTRY_COMPARE(
        appearanceRow(&page, "Menu bar shows")->detailWidget()->text(),
        QStringLiteral("The time and date. Brimwell's clock steps aside while this one shows, so the bar "
                       "has one clock."));
    // Installed but not running: Brimwell shows no clock, so the date page is the date page.
    appearanceClick(&page, "Menu bar shows", "Date");
    // A plain comparison is enough now: the wait above has already seen the worker's answer
    // arrive.
    QCOMPARE(appearanceRow(&page, "Menu bar shows")->detailWidget()->text(),
             QStringLiteral("Today's date on a small calendar page."));
}

void tst_AppearanceSettings::swatchPickWritesActivatesAndCounts()
{
    AppearanceSettings page(*m_state);
    page.resize(640, 1400);
    page.show();
    // Found by id and not by place, so that reordering the themes does not break this test.
    ThemePick *sage = nullptr;
    for (ThemePick *pick : page.themeGrid()->picks())
        if (pick->theme().id == "sage") sage = pick;
    QVERIFY(sage);
    // One click has four results: the id is stored, the theme becomes active, the pick is counted
    // and the mark moves to the new swatch.
    QTest::mouseClick(sage, Qt::LeftButton);
    QCOMPARE(Defaults::standard().stringValue(QLatin1String(TesselTheme::key)),
             std::optional<QString>("sage"));
    QCOMPARE(TesselTheme::activeId(), QStringLiteral("sage"));
    QCOMPARE(Stats::recorded(), QStringList{"skin.pick"});
    QCOMPARE(appearanceSelectedThemes(page), QStringList{"sage"});

    // The chosen theme again does it all again.
    for (ThemePick *pick : page.themeGrid()->picks())
        if (pick->theme().id == "sage") QTest::mouseClick(pick, Qt::LeftButton);
    // Counts are per click and not per change, so the same theme picked twice is recorded twice.
    QCOMPARE(Stats::recorded(), (QStringList{"skin.pick", "skin.pick"}));
    QCOMPARE(appearanceSelectedThemes(page), QStringList{"sage"});
}

// Each case picks a segment that a fresh system does not mark, so the stored value and the mark
// can only come from the click. The title and the stored word can differ: "Warms up" is stored as
// "warm". An empty list in the last column means that the pick is stored but not counted.
void tst_AppearanceSettings::picksWriteAndCount_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("recorded");
    QTest::addRow("dark") << "Light or dark"
                          << "Dark"
                          << "appearance"
                          << "dark" << QStringList();
    QTest::addRow("sidebar") << "Sidebar"
                             << "Flat"
                             << "theme.sidebar"
                             << "flat" << QStringList{"skin.sidebar"};
    QTest::addRow("font") << "Font"
                          << "Serif"
                          << "theme.type"
                          << "serif" << QStringList();
    QTest::addRow("events") << "Events"
                            << "Outline"
                            << "theme.eventStyle"
                            << "outline" << QStringList();
    QTest::addRow("now line") << "Current time"
                              << "Today"
                              << "theme.nowLine"
                              << "today" << QStringList();
    QTest::addRow("layout") << "Clock layout"
                            << "One line"
                            << "menubar.layout"
                            << "line" << QStringList{"menubar.format"};
    // The dropdown shares its count with the clock layout above, just as the two countdown rows
    // share "skin.countdown".
    QTest::addRow("dropdown") << "Dropdown"
                              << "Month"
                              << "menubar.panel"
                              << "month" << QStringList{"menubar.format"};
    QTest::addRow("countdown") << "Countdown"
                               << "Minutes first"
                               << "menubar.countdown.style"
                               << "minutesFirst" << QStringList{"skin.countdown"};
    QTest::addRow("tint") << "Countdown color"
                          << "Warms up"
                          << "menubar.countdown.color"
                          << "warm" << QStringList{"skin.countdown"};
}

void tst_AppearanceSettings::picksWriteAndCount()
{
    QFETCH(QString, label);
    QFETCH(QString, title);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, recorded);
    AppearanceSettings page(*m_state);
    page.show();
    appearanceClick(&page, label, title);
    QCOMPARE(Defaults::standard().stringValue(key), std::optional<QString>(value));
    // Compares the whole list, so an extra or repeated count fails as well as a missing one.
    QCOMPARE(Stats::recorded(), recorded);
    QCOMPARE(appearanceMarked(&page, label), QStringList{title});
}

void tst_AppearanceSettings::countdownPicksForceARender()
{
    test::RecordingStatusButton button;
    // Gives the shared clock a button to draw on, one that stands in for the real tray.
    MenuBarClock::shared().attach(&button);
    AppearanceSettings page(*m_state);
    page.show();
    for (const auto &[label, title] :
         QList<QPair<QString, QString>>{{"Countdown", "Two layers"}, {"Countdown color", "Gold"}}) {
        // Read inside the loop, after the page is built and after the previous pick, so the
        // difference holds the draws of this click alone. It must be exactly one: zero means the
        // pick was skipped as unchanged, two means it was drawn twice.
        const int before = MenuBarClock::shared().drawCount();
        // The value already stored: nothing to show differently, yet the clock draws.
        appearanceClick(&page, label, title);
        QCOMPARE(MenuBarClock::shared().drawCount(), before + 1);
    }
}

void tst_AppearanceSettings::gridColumnsFollowTheWidth()
{
    // 332 is the first width with room for two columns, 331 still gives one, and a very narrow
    // grid keeps one column instead of falling to zero.
    QCOMPARE(ThemeGrid::columnsFor(100), 1);
    QCOMPARE(ThemeGrid::columnsFor(331), 1);
    QCOMPARE(ThemeGrid::columnsFor(332), 2);
    QCOMPARE(ThemeGrid::columnsFor(540), 3);
    ThemeGrid grid(QStringLiteral("classic"), {});
    // No layout manages the grid here, so the test gives it the height it asks for at this width.
    grid.resize(540, grid.heightForWidth(540));
    grid.show();
    QApplication::processEvents();
    const QList<ThemePick *> picks = grid.picks();
    // QRect::right() and bottom() name the last pixel inside, hence the 1 in these sums. With a
    // swatch 100 wide at 0, right() is 99, and a neighbour starting at 110 leaves 110 - 99 - 1 =
    // 10 between them.
    QCOMPARE(picks.at(1)->geometry().left() - picks.at(0)->geometry().right() - 1, ThemeGrid::spacing);
    // Three columns at this width put the fourth swatch, index 3, at the start of the second row,
    // right under the first.
    QCOMPARE(picks.at(3)->geometry().top(), picks.at(0)->geometry().bottom() + 1 + ThemeGrid::spacing);
    // The last column must end inside the grid, and the swatches must not be squeezed below their
    // minimum to get there.
    QVERIFY(picks.at(2)->geometry().right() < 540);
    QVERIFY(picks.at(0)->width() >= ThemePick::minimumWidth);
}

QTEST_MAIN(tst_AppearanceSettings)
#include "tst_AppearanceSettings.moc"
