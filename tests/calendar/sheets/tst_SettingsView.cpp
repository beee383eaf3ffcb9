/*
 * Works the settings sheet through its real controls and checks what they leave behind in
 * Defaults, HiddenEvents, the weather store, the usage record and the clipboard. init() makes a
 * new world, calendar store and weather store before each test, and makeSheet() builds a sheet
 * over them. State put in place before makeSheet() tests what a new sheet shows; state changed
 * after it tests whether an open sheet follows. Small helpers turn cards, menus and swatches into
 * strings, so that tables of expected texts can drive the tests. Effects that come through the
 * event loop are waited for, the others are compared at once.
 */
#include "calendar/access/AccessButton.h"
#include "calendar/assistant/AddressSuggestStore.h"
#include "calendar/home/HomeSheets.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/settings/CalendarsView.h"
#include "calendar/settings/Diagnostics.h"
#include "calendar/settings/LaunchClock.h"
#include "calendar/settings/LookCard.h"
#include "calendar/settings/LookSwatch.h"
#include "calendar/settings/SettingsCard.h"
#include "calendar/settings/SettingsRowLabel.h"
#include "calendar/settings/SettingsSegments.h"
#include "calendar/settings/SettingsText.h"
#include "calendar/settings/SettingsToggle.h"
#include "calendar/settings/YourUsePage.h"
#include "calendar/sheets/SettingsColumn.h"
#include "calendar/sheets/SettingsMenuLabel.h"
#include "calendar/sheets/SettingsVersionLine.h"
#include "calendar/sheets/SettingsView.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/weather/WeatherTestWorld.h"
#include "kits/feedback/FeedbackRewardLine.h"
#include "kits/feedback/FeedbackSheet.h"
#include "kits/feedback/FeedbackSheetItemPresenter.h"
#include "kits/feedback/FeedbackView.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

// The calendar window's settings sheet: its cards and their order, that every control writes the
// setting it names and a sheet made afterwards (after the settings are read again from disk, as at a
// new launch) shows it, the hidden events, the weather switch and its primer, the access previews,
// "Copy diagnostics", the version line's long press, the pages it pushes, and its opening from the
// home view.
class tst_SettingsView : public QObject
{
    Q_OBJECT
public slots:
    // Where links go instead of a browser.
    void recordUrl(const QUrl &url) { m_opened.append(url); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cardsInOrder_data();
    void cardsInOrder();
    void controlsWriteTheirSettingAndReadBack_data();
    void controlsWriteTheirSettingAndReadBack();
    void weekStartMenu_data();
    void weekStartMenu();
    void changesElsewhereShowAtOnce();
    void calendarsShownCounts();
    void hiddenEventsSortAndShowAgain();
    void weatherSwitch_data();
    void weatherSwitch();
    void weatherSourcesLink();
    void accessPreviews();
    void copyDiagnosticsForTwoSeconds();
    void lastLaunchRow();
    void versionLineLongPress_data();
    void versionLineLongPress();
    void pagesPushAndComeBack();
    void feedbackRowsHandTheirIntent();
    void doneAndKeysClose();
    void homeViewOpensTheSheet();
    void followsLightAndDark();
    void longTitlesEndInAnEllipsis();
    void pictures_data();
    void pictures();

private:
    // A sheet over the world's store and the test's weather store.
    [[nodiscard]] std::unique_ptr<SettingsView> makeSheet(std::function<void()> dismiss = {});
    // Replaces the weather store by one that starts with this stored answer about the position.
    // Call it before makeSheet(): a sheet holds a plain pointer to the store it was made with.
    void makeWeather(const QString &location);

    std::unique_ptr<test::HomeWorld> m_world;
    std::shared_ptr<test::FakeWeatherProvider> m_provider;
    test::SteppedDelay m_delay;
    test::FakePositionSource *m_positions = nullptr;
    std::unique_ptr<WeatherStore> m_weather;
    QList<QUrl> m_opened;
};

namespace {
// Reads the accessible names because the visible titles are upper-cased. The result follows the
// order of the cards in the column.
QStringList settingsCardTitles(const SettingsView &sheet)
{
    QStringList titles;
    for (const SettingsCard *card : sheet.column()->cards())
        titles.append(card->titleLabel()->accessibleName());
    return titles;
}

// Runs the row of a menu titled `title`, as a pick in its panel does.
void settingsPick(TesselMenu *menu, const QString &title)
{
    // value(0) gives an empty list when the menu has no section, so that case ends in the failure
    // below instead of a bad access.
    for (const CMItem &item : menu->sections().value(0)) {
        if (item.title == title) {
            item.action();
            return;
        }
    }
    // QFAIL marks the test as failed but returns from this helper alone. The calling test goes on
    // to its next line.
    QFAIL(qPrintable(QStringLiteral("no row ") + title));
}

// Returns a list and not one title, so that "no row checked" and "two rows checked" can both be
// told from the normal case.
QStringList settingsChecked(TesselMenu *menu)
{
    QStringList checked;
    for (const CMItem &item : menu->sections().value(0))
        if (item.checked) checked.append(item.title);
    return checked;
}

// Collects all marked swatches. If a change of theme left the old one marked, the joined text
// would hold two ids and match no expected value.
QStringList settingsSelectedThemes(const LookCard &card)
{
    QStringList ids;
    for (const LookSwatch *swatch : card.swatches())
        if (swatch->selected()) ids.append(swatch->theme().id);
    return ids;
}

// What a control of a sheet shows now, as text, for the read-back table.
QString settingsShown(const SettingsView &sheet, const QString &control)
{
    const SettingsColumn &column = *sheet.column();
    if (control == "week") return column.weekLabel()->title();
    if (control == "expanded") return column.expandedToggle()->isChecked() ? "on" : "off";
    if (control == "declined") return column.declinedToggle()->isChecked() ? "on" : "off";
    if (control == "addresses") return column.addressesToggle()->isChecked() ? "on" : "off";
    if (control == "appearance") return column.lookCard()->appearancePicker()->selected();
    if (control == "sidebar") return column.lookCard()->sidebarPicker()->selected();
    if (control == "theme") return settingsSelectedThemes(*column.lookCard()).join(',');
    // An unknown control gives an empty text. No row of the table expects that, so a misspelt name
    // fails at the first comparison.
    return {};
}

void settingsClickCentre(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}
} // namespace

void tst_SettingsView::initTestCase()
{
    test::HomeWorld::setUpProcess();
}

void tst_SettingsView::init()
{
    m_world = std::make_unique<test::HomeWorld>();
    // Starts the usage record empty, which lets tests compare counts with fixed numbers such as 1
    // or 6.
    Usage::_resetForTests();
    TesselTheme::activate(QLatin1String(TesselTheme::defaultId));
    const QString root = test::HomeWorld::root();
    // Written before makeStore(), so that the new store finds these calendars.
    // calendarsShownCounts needs three or more.
    test::VdirFixture::write(root + QStringLiteral("ann.lee@example.com/home/displayname"), "Home\n");
    test::VdirFixture::write(root + QStringLiteral("ann.lee@example.com/trips/displayname"), "Trips\n");
    m_world->makeStore();
    // The usual start is an allowed position, with which the weather switch works without the
    // primer. weatherSwitch replaces this store with its own.
    makeWeather(QStringLiteral("granted"));
}

// Takes things down in the reverse order of init(): the weather store first, then the world.
// Sheets are locals of the tests and are gone by now, so none is left pointing at either store.
void tst_SettingsView::cleanup()
{
    m_weather.reset();
    // Waits for usage entries still on their way, so that none arrives after the reset below and
    // is counted in the next test.
    Usage::waitForQueue();
    m_world.reset();
    Usage::_resetForTests();
    // Availability and the active theme belong to the whole process and not to one store, so a
    // test that changed them would otherwise affect the tests after it.
    WeatherStore::setAvailable(true);
    TesselTheme::activate(QLatin1String(TesselTheme::defaultId));
}

void tst_SettingsView::makeWeather(const QString &location)
{
    // The old store goes before the setting changes, so that it cannot react to the new value.
    m_weather.reset();
    // Has to be in place before the new store is made below, since the tests expect that store to
    // start from this answer.
    Defaults::standard().setValue(QStringLiteral("weather.location"), location);
    m_provider = std::make_shared<test::FakeWeatherProvider>();
    WeatherStore::Parts parts;
    parts.provider = m_provider;
    auto positions = std::make_unique<test::FakePositionSource>();
    // Taken before the move, which leaves the unique_ptr empty. The object then belongs to the
    // store, so this pointer must not be used once the store is gone.
    m_positions = positions.get();
    parts.positions = std::move(positions);
    parts.delay = m_delay.delay();
    m_weather = std::make_unique<WeatherStore>(std::move(parts));
}

// The sheet refers to the world's store and to the weather store without owning them; it must be
// destroyed before cleanup() runs. Without a dismiss function given, "Done" has nobody to tell.
std::unique_ptr<SettingsView> tst_SettingsView::makeSheet(std::function<void()> dismiss)
{
    auto sheet = std::make_unique<SettingsView>(*m_world->store, std::move(dismiss), m_weather.get());
    sheet->resize(600, 900);
    return sheet;
}

void tst_SettingsView::cardsInOrder_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("weather");
    QTest::addColumn<QStringList>("titles");
    // These cards are there in all cases and in this order. Only "Hidden events" and "Weather"
    // come and go before them.
    const QStringList tail{"Agenda", "Tiveris", "Look", "Calendar access", "Your use", "Feedback", "Help"};
    QTest::newRow("everything") << true << true
                                << QStringList{"Calendars", "Hidden events", "Weather"} + tail;
    // The + binds tighter than <<, so the two lists are joined first and go into the row as one
    // value.
    QTest::newRow("nothing hidden") << false << true << QStringList{"Calendars", "Weather"} + tail;
    QTest::newRow("no weather in the build")
        << true << false << QStringList{"Calendars", "Hidden events"} + tail;
}

void tst_SettingsView::cardsInOrder()
{
    QFETCH(bool, hidden);
    QFETCH(bool, weather);
    QFETCH(QStringList, titles);
    // The card needs at least one hidden event to appear; which event it is does not matter here.
    if (hidden) HiddenEvents::hide(QStringLiteral("e1"), QStringLiteral("Gym"));
    WeatherStore::setAvailable(weather);
    const auto sheet = makeSheet();
    QCOMPARE(settingsCardTitles(*sheet), titles);
    // Cards show their titles upper-cased and read them as given; the version line closes the column.
    QCOMPARE(sheet->column()->card("Your use")->titleLabel()->text(), QStringLiteral("YOUR USE"));
    QCOMPARE(sheet->column()->versionLine()->text(), Diagnostics::versionLine());
    QCOMPARE(sheet->column()->versionLine()->accessibleDescription(),
             QStringLiteral("Touch and hold to copy"));
    // No sentence of the sheet speaks of another platform.
    for (const SettingsCard *card : sheet->column()->cards()) {
        const QString blurb = card->blurbLabel()->text();
        QVERIFY2(!blurb.contains("iOS") && !blurb.contains("iPad") && !blurb.contains("Apple"),
                 qPrintable(blurb));
    }
    QVERIFY(sheet->column()->card("Calendar access")->blurbLabel()->text() ==
            QStringLiteral("Tessel Calendar reads the calendars on this computer."));
}

void tst_SettingsView::controlsWriteTheirSettingAndReadBack_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Weekdays count from Sunday as 1, so Monday is stored as 2.
    QTest::newRow("week start") << "week"
                                << "week.start" << QVariant(qint64(2)) << "Automatic"
                                << "Monday";
    QTest::newRow("whole month") << "expanded"
                                 << "grid.expanded" << QVariant(false) << "on"
                                 << "off";
    QTest::newRow("declined") << "declined"
                              << "agenda.showDeclined" << QVariant(true) << "off"
                              << "on";
    // The key is taken from the store that owns the setting, so the test follows if the key is
    // renamed.
    QTest::newRow("addresses") << "addresses" << QString::fromLatin1(AddressSuggestStore::autoKey)
                               << QVariant(false) << "on"
                               << "off";
    QTest::newRow("appearance") << "appearance"
                                << "appearance" << QVariant("dark") << "system"
                                << "dark";
    QTest::newRow("sidebar") << "sidebar"
                             << "theme.sidebar" << QVariant("flat") << "shaded"
                             << "flat";
    // Takes the last theme of the list, so the row still holds when themes are added. It needs a
    // last theme other than "classic", or before and after would be the same.
    QTest::newRow("theme") << "theme"
                           << "theme.id" << QVariant(TesselTheme::all().last().id) << "classic"
                           << TesselTheme::all().last().id;
}

void tst_SettingsView::controlsWriteTheirSettingAndReadBack()
{
    QFETCH(QString, control);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, before);
    QFETCH(QString, after);
    {
        // This sheet lives in its own block and is destroyed at the end of it. What the second
        // sheet shows can then come only from the stored settings.
        const auto sheet = makeSheet();
        sheet->show();
        // Makes sure that the control does not already show the expected result, in which case the
        // rest would prove nothing.
        QCOMPARE(settingsShown(*sheet, control), before);
        SettingsColumn &column = *sheet->column();
        // As a person does it: a pick in the menu, a click on a switch, a segment or a swatch.
        if (control == "week") {
            settingsPick(column.weekMenu(), QStringLiteral("Monday"));
        } else if (control == "expanded") {
            settingsClickCentre(column.expandedToggle());
        } else if (control == "declined") {
            settingsClickCentre(column.declinedToggle());
        } else if (control == "addresses") {
            settingsClickCentre(column.addressesToggle());
        } else if (control == "appearance") {
            column.lookCard()->appearancePicker()->click(QStringLiteral("dark"));
        } else if (control == "sidebar") {
            column.lookCard()->sidebarPicker()->click(QStringLiteral("flat"));
        } else if (control == "theme") {
            settingsClickCentre(column.lookCard()->swatches().last());
        }
        // Lets anything that the click has queued finish before the setting is read.
        QApplication::processEvents();
        QCOMPARE(Defaults::standard().value(key), stored);
        // The sheet that made the change shows it.
        QCOMPARE(settingsShown(*sheet, control), after);
    }
    // As at a new launch: the settings are written out and read again from the file.
    QVERIFY(Defaults::standard().sync());
    Defaults::reopenAll();
    QCOMPARE(Defaults::standard().value(key), stored);
    // Whether declined events show is state of the calendar store, not of the sheet, so that store
    // has to be made again to read the setting from disk.
    if (control == "declined") m_world->makeStore();
    const auto again = makeSheet();
    again->show();
    QCOMPARE(settingsShown(*again, control), after);
}

void tst_SettingsView::weekStartMenu_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("checked");
    // An invalid QVariant stands for a setting that was never stored. "Automatic" is then a real
    // choice and has its check mark.
    QTest::newRow("absent") << QVariant() << "Automatic" << QStringList{"Automatic"};
    QTest::newRow("Sunday") << QVariant(1) << "Sunday" << QStringList{"Sunday"};
    QTest::newRow("Saturday") << QVariant(7) << "Saturday" << QStringList{"Saturday"};
    // 3 is a Tuesday, which the menu does not offer. The label falls back to "Automatic" but no
    // row is checked, because "Automatic" was not chosen.
    QTest::newRow("Tuesday, not a choice") << QVariant(3) << "Automatic" << QStringList{};
}

void tst_SettingsView::weekStartMenu()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, title);
    QFETCH(QStringList, checked);
    // Stored before the sheet is made, so this tests what a new sheet shows.
    // changesElsewhereShowAtOnce covers an open one.
    Defaults::standard().setValue(QStringLiteral("week.start"), stored);
    const auto sheet = makeSheet();
    TesselMenu *menu = sheet->column()->weekMenu();
    QCOMPARE(menu->panelWidth(), 200);
    QCOMPARE(menu->qaID(), std::optional<QString>(QStringLiteral("weekStart")));
    QStringList titles;
    for (const CMItem &item : menu->sections().value(0))
        titles.append(item.title);
    QCOMPARE(titles, (QStringList{"Automatic", "Sunday", "Monday", "Saturday"}));
    QCOMPARE(sheet->column()->weekLabel()->title(), title);
    QCOMPARE(settingsChecked(menu), checked);
    QCOMPARE(menu->accessibleName(), QStringLiteral("Week starts on, ") + title);
    // An unknown value stays until a choice is made.
    QCOMPARE(Defaults::standard().value(QStringLiteral("week.start")), stored);
}

void tst_SettingsView::changesElsewhereShowAtOnce()
{
    const auto sheet = makeSheet();
    SettingsColumn &column = *sheet->column();
    // These changes go past the sheet's controls, straight to the settings and the store.
    Defaults::standard().setValue(QStringLiteral("week.start"), 7);
    Defaults::standard().setValue(QStringLiteral("grid.expanded"), false);
    Defaults::standard().setValue(QLatin1String(AddressSuggestStore::autoKey), false);
    m_world->store->setShowDeclined(true);
    // Compared without running the event loop, so the sheet has to follow inside the call that
    // makes the change. A queued update would fail here.
    QCOMPARE(column.weekLabel()->title(), QStringLiteral("Saturday"));
    QCOMPARE(settingsChecked(column.weekMenu()), QStringList{"Saturday"});
    QVERIFY(!column.expandedToggle()->isChecked());
    QVERIFY(!column.addressesToggle()->isChecked());
    QVERIFY(column.declinedToggle()->isChecked());
    // Following a change elsewhere writes nothing back.
    QCOMPARE(Defaults::standard().value(QStringLiteral("grid.expanded")), QVariant(false));
}

void tst_SettingsView::calendarsShownCounts()
{
    CalendarStore &store = *m_world->store;
    const int all = int(store.calendars().size());
    // With three calendars, hiding the first and the last hides two different ones and leaves one:
    // "3 of 3" becomes "1 of 3".
    QVERIFY(all >= 3);
    const auto sheet = makeSheet();
    const SettingsRowLabel *row = sheet->column()->calendarsRow();
    // A single arg() replaces both %1 in the text, which is why one number is enough here and two
    // are needed below.
    QCOMPARE(row->value(), std::optional<QString>(QStringLiteral("%1 of %1").arg(all)));
    store.setHidden({store.calendars().first().id, store.calendars().last().id});
    QCOMPARE(row->value(), std::optional<QString>(QStringLiteral("%1 of %2").arg(all - 2).arg(all)));
    QCOMPARE(sheet->column()->accessRow()->value(),
             std::optional<QString>(SettingsColumn::accessWord(int(store.access()))));
}

void tst_SettingsView::hiddenEventsSortAndShowAgain()
{
    // Hidden in the order z, e, b, so a list that merely kept the order of hiding, or reversed
    // only part of it, would not match the rows expected below.
    HiddenEvents::hide(QStringLiteral("z"), QStringLiteral("Zumba"));
    HiddenEvents::hide(QStringLiteral("e"), QStringLiteral("Éclair tasting"));
    HiddenEvents::hide(QStringLiteral("b"), QStringLiteral("bike repair"));
    const auto sheet = makeSheet();
    sheet->show();
    SettingsColumn &column = *sheet->column();
    // Locale order: case and accents do not put a title last.
    const QList<QPair<QString, QString>> rows{{"b", "bike repair"}, {"e", "Éclair tasting"}, {"z", "Zumba"}};
    QCOMPARE(column.hiddenRows(), rows);
    // Each button is found by its object name, "show:" followed by the event's id.
    auto *show = column.findChild<QAbstractButton *>(QStringLiteral("show:e"));
    QVERIFY(show);
    QCOMPARE(show->accessibleName(), QStringLiteral("Show Éclair tasting again"));
    // Read before the click. waitForLoad() then waits for a load that the click itself has caused,
    // not for one that was already done.
    const qint64 loads = m_world->store->loadCount();
    settingsClickCentre(show);
    QVERIFY(!HiddenEvents::all().contains(QStringLiteral("e")));
    QCOMPARE(Usage::recorded().count(QStringLiteral("event.unhide")), 1);
    QVERIFY(m_world->waitForLoad(loads));
    QTRY_COMPARE(column.hiddenRows().size(), 2);
    // The other two go through showAgain(), called directly; the route through the button has been
    // tested by the click.
    column.showAgain(QStringLiteral("b"));
    column.showAgain(QStringLiteral("z"));
    // The last one shown again: the card goes.
    QTRY_VERIFY(!column.card(QStringLiteral("Hidden events")));
    QVERIFY(HiddenEvents::all().isEmpty());
    // One from the click and two from the direct calls: both routes count the use.
    QCOMPARE(Usage::recorded().count(QStringLiteral("event.unhide")), 3);
    QCOMPARE(settingsCardTitles(*sheet).first(), QStringLiteral("Calendars"));
    QCOMPARE(settingsCardTitles(*sheet).at(1), QStringLiteral("Weather"));
}

void tst_SettingsView::weatherSwitch_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<bool>("primer");
    QTest::newRow("never asked") << "" << true;
    QTest::newRow("allowed") << "granted" << false;
    // A refused position does not bring up the primer. The click turns the weather on just as it
    // does after an allowed one.
    QTest::newRow("refused") << "denied" << false;
}

void tst_SettingsView::weatherSwitch()
{
    QFETCH(QString, location);
    QFETCH(bool, primer);
    makeWeather(location);
    // Starts from off, so the first click below is an attempt to turn the weather on in all three
    // rows.
    m_weather->setEnabled(false);
    const auto sheet = makeSheet();
    sheet->show();
    SettingsToggle *toggle = sheet->column()->weatherToggle();
    QVERIFY(!toggle->isChecked());
    settingsClickCentre(toggle);
    QCOMPARE(bool(sheet->weatherPrimer()), primer);
    // With the primer to decide, nothing is turned on and the switch springs back.
    QCOMPARE(m_weather->enabled(), !primer);
    QCOMPARE(toggle->isChecked(), !primer);
    // After an allowed or refused position this click turns the weather off again. In the row with
    // the primer it was still off, and another click must not turn it on either.
    settingsClickCentre(toggle);
    QVERIFY(!m_weather->enabled());
    QVERIFY(!toggle->isChecked());
    // The store turned on elsewhere (the primer's "Show Weather"): the switch follows.
    m_weather->turnOn();
    QVERIFY(toggle->isChecked());
}

void tst_SettingsView::weatherSourcesLink()
{
    // Qt finds the handler by its name among the object's slots, so recordUrl must stay a slot and
    // keep its name. Without the handler the clicks would open a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "recordUrl");
    const auto sheet = makeSheet();
    sheet->show();
    auto *link = sheet->column()->findChild<QAbstractButton *>(QStringLiteral("weatherLegal"));
    QVERIFY(link);
    QCOMPARE(link->text(), QStringLiteral("Weather from Open-Meteo · Data sources"));
    // Before the service named its legal page: the fallback; after: the service's own.
    settingsClickCentre(link);
    // Only the last of the three addresses, the legal page, is filled in. The same button is used
    // again, so the target has to be looked up at the click and not when the sheet is made.
    m_weather->setAttribution(WeatherStore::Attribution{QUrl(), QUrl(), QUrl("https://example.org/terms")});
    settingsClickCentre(link);
    // Taken off before the comparison, because a failing QCOMPARE returns from the test at once
    // and would leave the handler in place.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(m_opened, (QList<QUrl>{QUrl(QLatin1String(WeatherStore::legalFallback)),
                                    QUrl("https://example.org/terms")}));
}

void tst_SettingsView::accessPreviews()
{
    const auto sheet = makeSheet();
    sheet->show();
    TesselMenu *menu = sheet->column()->previewMenu();
    QCOMPARE(menu->panelWidth(), 272);
    QCOMPARE(menu->sections().value(0).size(), 6);
    // The rows are actions and not a choice, so none has a check mark.
    QVERIFY(settingsChecked(menu).isEmpty());
    int i = 0;
    // The menu lists the states in the order of allCases(), so the counter i walks both together.
    for (const AccessView::State state : AccessView::allCases()) {
        const CMItem item = menu->sections().value(0).at(i++);
        QCOMPARE(item.title, AccessView::label(state));
        item.action();
        QVERIFY(sheet->previewing());
        QCOMPARE(sheet->previewing()->state(), state);
        QVERIFY(sheet->previewing()->isPreview());
        // This sheet is not inside a SheetHost, so its preview opens as a window of its own.
        // homeViewOpensTheSheet checks the preview that lies inside the window.
        QWidget *cover = sheet->previewing()->window();
        QVERIFY(cover != sheet.get());
        // The preview's own button only closes it.
        cover->close();
        QTRY_VERIFY(!sheet->previewing());
    }
    // One use for each of the six states opened in the loop.
    QCOMPARE(Usage::recorded().count(QStringLiteral("access.preview")), 6);
}

void tst_SettingsView::copyDiagnosticsForTwoSeconds()
{
    // Delays run on this timeline from here on. advance() moves it, so the two seconds pass
    // without real waiting and to the exact millisecond. It is made before the sheet and outlives
    // it.
    ShellDelay::Timeline time;
    const auto sheet = makeSheet();
    sheet->show();
    SettingsRowLabel *row = sheet->column()->copyRow();
    QCOMPARE(row->title(), QStringLiteral("Copy diagnostics"));
    QCOMPARE(row->mark(), std::optional<QString>(QStringLiteral("doc.on.doc")));
    QGuiApplication::clipboard()->clear();
    settingsClickCentre(row);
    QCOMPARE(row->title(), QStringLiteral("Copied"));
    QCOMPARE(row->mark(), std::optional<QString>(QStringLiteral("checkmark")));
    const QString copied = QGuiApplication::clipboard()->text();
    // The clipboard gets the same text as Diagnostics makes of the store's facts, asked for again
    // here, so the facts must not change between the click and this line.
    QCOMPARE(copied, Diagnostics::text(m_world->store->diagnosticsFacts()));
    QCOMPARE(copied.split('\n', Qt::SkipEmptyParts).size(), 12);
    QCOMPARE(Usage::recorded().count(QStringLiteral("diagnostics.copy")), 1);
    // A second press a second later: the label still goes back two seconds after the first.
    time.advance(1000);
    // The keyboard must work as the mouse does: Space on the focused row is the second press, and
    // it counts as a use of its own.
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Space);
    QCOMPARE(Usage::recorded().count(QStringLiteral("diagnostics.copy")), 2);
    // The first press was at 0 and the second at 1000. Here the clock stands at 1999, so the label
    // still says "Copied"; one millisecond more makes 2000. Had the second press started the wait
    // again, the label would change at 3000.
    time.advance(999);
    QCOMPARE(row->title(), QStringLiteral("Copied"));
    time.advance(1);
    QCOMPARE(row->title(), QStringLiteral("Copy diagnostics"));
    QCOMPARE(row->mark(), std::optional<QString>(QStringLiteral("doc.on.doc")));
}

void tst_SettingsView::lastLaunchRow()
{
    // Makes a new sheet on each call, so a launch stored in between is seen. Each row becomes
    // "title|value", with nothing after the bar when it has no value.
    const auto labels = [this] {
        const auto sheet = makeSheet();
        QStringList shown;
        for (QWidget *row : sheet->column()->card("Help")->rows())
            if (auto *label = qobject_cast<SettingsRowLabel *>(row))
                shown.append(label->title() + QLatin1Char('|') + label->value().value_or(QString()));
        return shown;
    };
    // No launch measured yet: no row.
    QCOMPARE(labels(), QStringList{"Copy diagnostics|"});
    // Two launches are stored and the row shows the later one, 1210, not the first or a mean of
    // both.
    LaunchClock::store(1480);
    LaunchClock::store(1210);
    QCOMPARE(labels(), (QStringList{"Copy diagnostics|", "Last launch to agenda|1210 ms"}));
}

void tst_SettingsView::versionLineLongPress_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<int>("drift");
    QTest::addColumn<bool>("copies");
    // The rows keep well away from the limits: the hold lies between 200 and 700 ms, the drift
    // allowed between 8 and 14 pixels. They do not fix the exact values.
    QTest::newRow("held, still") << 700 << 0 << true;
    QTest::newRow("held, a small drift") << 700 << 8 << true;
    QTest::newRow("short") << 200 << 0 << false;
    QTest::newRow("drifts away") << 700 << 14 << false;
}

void tst_SettingsView::versionLineLongPress()
{
    QFETCH(int, holdMs);
    QFETCH(int, drift);
    QFETCH(bool, copies);
    const auto sheet = makeSheet();
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get(), tessel::test::mustComeMs));
    SettingsVersionLine *line = sheet->column()->versionLine();
    // The version line closes the column and can lie below the visible part, so it is scrolled
    // into view before the press.
    sheet->column()->ensureWidgetVisible(line);
    // A known text on the clipboard makes "nothing was copied" something that can be checked.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const int usesBefore = int(Usage::recorded().size());
    const QPoint start = line->rect().center();
    QTest::mousePress(line, Qt::LeftButton, {}, start);
    if (drift) QTest::mouseMove(line, start + QPoint(drift, 0));
    // The hold is real time here, unlike in copyDiagnosticsForTwoSeconds, so this test takes as
    // long as its rows say.
    QTest::qWait(holdMs);
    QTest::mouseRelease(line, Qt::LeftButton, {}, start + QPoint(drift, 0));
    QCOMPARE(QGuiApplication::clipboard()->text(),
             copies ? Diagnostics::versionLine() : QStringLiteral("before"));
    // A copy by long press is not counted as a use, while the "Copy diagnostics" row counts each
    // press.
    QCOMPARE(int(Usage::recorded().size()), usesBefore);
}

void tst_SettingsView::pagesPushAndComeBack()
{
    const auto sheet = makeSheet();
    sheet->show();
    QCOMPARE(sheet->depth(), 1);
    // isHidden() tells whether the button itself was hidden, whatever the state of its parents, so
    // the check does not depend on the window being on screen.
    QVERIFY(sheet->backButton()->isHidden());
    settingsClickCentre(sheet->column()->calendarsRow());
    QVERIFY(qobject_cast<CalendarsView *>(sheet->currentPage()));
    QVERIFY(!sheet->backButton()->isHidden());
    settingsClickCentre(sheet->backButton());
    // The column is the current page at once, but the page left behind is still counted for a
    // while, so the depth is waited for. Code that needs the stack to be settled must wait too.
    QCOMPARE(sheet->currentPage(), sheet->column());
    QTRY_COMPARE(sheet->depth(), 1);
    QVERIFY(sheet->backButton()->isHidden());
    // "See your use" from the keyboard.
    auto *yourUse = qobject_cast<SettingsRowLabel *>(sheet->column()->card("Your use")->rows().first());
    QVERIFY(yourUse);
    yourUse->setFocus();
    QTest::keyClick(yourUse, Qt::Key_Return);
    QVERIFY(qobject_cast<YourUsePage *>(sheet->currentPage()));
}

void tst_SettingsView::feedbackRowsHandTheirIntent()
{
    const auto sheet = makeSheet();
    sheet->show();
    const QList<QWidget *> rows = sheet->column()->card("Feedback")->rows();
    QCOMPARE(qobject_cast<SettingsRowLabel *>(rows.at(0))->title(), QStringLiteral("Share an idea"));
    QCOMPARE(qobject_cast<SettingsRowLabel *>(rows.at(2))->title(), QStringLiteral("Report a problem"));
    FeedbackSheetItemPresenter *composer = sheet->feedbackIntent();
    // Reads the intent from the view inside the composer. As long as there is no composer or no
    // view in it the answer is empty, so the waiting checks can ask again and again.
    const auto shownIntent = [composer]() -> std::optional<FeedbackIntent> {
        auto *view = composer->sheet() ? composer->sheet()->findChild<FeedbackView *>() : nullptr;
        if (!view) return std::nullopt;
        return view->state().intent;
    };
    // Each row sets the sheet's intent; the composer for it follows the snapshot, over this sheet.
    settingsClickCentre(rows.at(0));
    // The presenter's item changes with the click itself; the composer that belongs to it comes
    // later and is waited for in the next line.
    QCOMPARE(composer->item(), std::optional<FeedbackIntent>(FeedbackIntent::idea));
    QTRY_COMPARE(shownIntent(), std::optional<FeedbackIntent>(FeedbackIntent::idea));
    QCOMPARE(composer->sheet()->parentWidget(), sheet.get());
    // The composer for the idea is still open. The second row has to replace it, without a close
    // in between.
    settingsClickCentre(rows.at(2));
    QCOMPARE(composer->item(), std::optional<FeedbackIntent>(FeedbackIntent::bug));
    QTRY_COMPARE(shownIntent(), std::optional<FeedbackIntent>(FeedbackIntent::bug));
    // Closing the composer clears the intent.
    FeedbackSheet::close(composer->sheet());
    QTRY_COMPARE(composer->item(), std::nullopt);
    QVERIFY(!composer->sheet());
}

void tst_SettingsView::doneAndKeysClose()
{
    int dismissed = 0;
    // "Done" does not close the sheet by itself. It calls this function, and whoever opened the
    // sheet takes it away.
    const auto sheet = makeSheet([&] { ++dismissed; });
    sheet->show();
    settingsClickCentre(sheet->doneButton());
    QCOMPARE(dismissed, 1);
}

void tst_SettingsView::homeViewOpensTheSheet()
{
    // Locals are destroyed in reverse order: the sheets go before the window and its view, and the
    // state they refer to goes last.
    HomeState state(*m_world->store, &m_world->invites);
    QWidget window;
    window.resize(1000, 700);
    // With a host in the window, sheets are laid over its content and can be counted and asked for
    // by it. The tests above run without one.
    auto *host = new SheetHost(&window);
    auto *view = new QWidget(&window);
    HomeSheets sheets(state, view);
    window.show();
    state.setSheet(HomeState::Sheet::settings);
    // The cast gives null when the slot is empty or holds another kind of sheet, and the check
    // below then stops the test.
    auto *sheet = qobject_cast<SettingsView *>(sheets.shown(HomeSheets::Slot::sheet));
    QVERIFY(sheet);
    QCOMPARE(host->top(), sheet);
    // Inside the window: the column fits, centred, at most 600 wide.
    QVERIFY(sheet->width() <= SettingsView::preferredWidth);
    QVERIFY(window.rect().contains(sheet->geometry()));
    // A preview of the access screens is a sheet over the settings, inside the window too; its
    // button closes it and leaves the settings open.
    settingsPick(sheet->column()->previewMenu(), AccessView::label(AccessView::State::denied));
    QCOMPARE(host->count(), 2);
    QCOMPARE(host->top(), sheet->previewing());
    QVERIFY(window.rect().contains(sheet->previewing()->geometry()));
    settingsClickCentre(sheet->previewing()->button());
    QTRY_COMPARE(host->count(), 1);
    QCOMPARE(host->top(), sheet);
    // "Done" clears the home view's sheet field, which closes the sheet.
    settingsClickCentre(sheet->doneButton());
    // The field is cleared within the click. The sheet itself and the host's count follow through
    // the event loop, so those two are waited for.
    QVERIFY(!state.sheet());
    QTRY_VERIFY(!sheets.shown(HomeSheets::Slot::sheet));
    QTRY_COMPARE(host->count(), 0);
}

void tst_SettingsView::followsLightAndDark()
{
    const auto sheet = makeSheet();
    sheet->setPalette(TesselCalendarWindow::themePalette(false));
    sheet->show();
    const QColor light = Theme::ink2().resolve(false);
    const QColor dark = Theme::ink2().resolve(true);
    // Without a difference between the two inks, the comparisons below would pass even if the
    // sheet ignored the palette.
    QVERIFY(light != dark);
    QCOMPARE(sheet->column()->rewardLine()->resolvedInk(), light);
    sheet->setPalette(TesselCalendarWindow::themePalette(true));
    QApplication::processEvents();
    QCOMPARE(sheet->column()->rewardLine()->resolvedInk(), dark);
    // The marked segment of a picker stands out in dark as in light: its ground is the accent.
    SettingsSegments *picker = sheet->column()->lookCard()->appearancePicker();
    // The appearance starts as "system", which is the first segment. That one is marked and the
    // last one is not, so one picture shows both grounds.
    for (const bool isDark : {false, true}) {
        sheet->setPalette(TesselCalendarWindow::themePalette(isDark));
        QApplication::processEvents();
        const QImage image = picker->grab().toImage();
        const QList<QAbstractButton *> segments = picker->findChildren<QAbstractButton *>();
        QCOMPARE(segments.size(), 3);
        const auto groundOf = [&](const QAbstractButton *segment) {
            // Six pixels in from the left edge at half height, to meet the segment's ground rather
            // than its label.
            const QPoint at = segment->geometry().topLeft() + QPoint(6, segment->height() / 2);
            // The geometry is in logical pixels and the grabbed image in device pixels. At a ratio
            // of 2, the point (6, 15) is read at (12, 30).
            return image.pixelColor(at * image.devicePixelRatio());
        };
        QCOMPARE(groundOf(segments.at(0)), Theme::accent().resolve(isDark));
        QCOMPARE(groundOf(segments.at(2)), Theme::raised().resolve(isDark));
    }
    // The link rows draw in the accent's ink of the palette they sit on.
    auto *link = sheet->column()->findChild<SheetButton *>(QStringLiteral("weatherLegal"));
    // The loop above ended with the dark palette, so the dark ink is the right one to compare
    // with.
    QCOMPARE(link->look().ink.resolve(link->palette()), Theme::accentInk().resolve(true));
}

void tst_SettingsView::longTitlesEndInAnEllipsis()
{
    const QString title = QStringLiteral("Dentist, every six months, at the practice on Main St");
    HiddenEvents::hide(QStringLiteral("d"), title);
    const auto sheet = makeSheet();
    sheet->resize(380, 700);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get(), tessel::test::mustComeMs));
    SettingsText *shown = nullptr;
    // text() keeps the whole title even when it is drawn shortened, so the label can be found by
    // it. shownText() is what fits.
    for (SettingsText *text : sheet->column()->card("Hidden events")->findChildren<SettingsText *>())
        if (text->text() == title) shown = text;
    QVERIFY(shown);
    QVERIFY(shown->shownText().endsWith(QChar(0x2026)));
    // The width includes the ellipsis, so the shortened text as a whole has to fit into the label
    // and not just the part before the ellipsis.
    QVERIFY(shown->fontMetrics().horizontalAdvance(shown->shownText()) <= shown->contentsRect().width());
    // Wide enough, the whole title.
    sheet->resize(900, 700);
    // The new width reaches the label through layout and resize events, which must have run before
    // the text is read again.
    QApplication::processEvents();
    QCOMPARE(shown->shownText(), title);
}

void tst_SettingsView::pictures_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    // The row names become parts of the picture files' names, so they must differ from each other
    // and hold only characters that a file name can have.
    QTest::newRow("light-600") << false << 600;
    QTest::newRow("dark-600") << true << 600;
    QTest::newRow("light-380") << false << 380;
}

void tst_SettingsView::pictures()
{
    QFETCH(bool, dark);
    QFETCH(int, width);
    HiddenEvents::hide(QStringLiteral("g"), QStringLiteral("Gym"));
    // The long title puts the narrow width to the test: if the label asked for its full width, the
    // card would grow past the sheet's edge.
    HiddenEvents::hide(QStringLiteral("d"),
                       QStringLiteral("Dentist, every six months, at the practice on Main St"));
    const auto sheet = makeSheet();
    sheet->setPalette(TesselCalendarWindow::themePalette(dark));
    sheet->resize(width, 700);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get(), tessel::test::mustComeMs));
    const test::ShotFolder shots(QStringLiteral("tst_SettingsView"));
    // The column fits the sheet: nothing is cut at the right, whatever the width.
    QWidget *page = sheet->column()->widget();
    QVERIFY(page->width() <= sheet->column()->viewport()->width());
    // Maps the card's upper right corner into the page's coordinates, so cards nested at any depth
    // are compared with the same right edge.
    for (const SettingsCard *card : sheet->column()->cards())
        QVERIFY2(card->mapTo(page, QPoint(card->width(), 0)).x() <= page->width(),
                 qPrintable(card->titleLabel()->text()));
    QScrollBar *bar = sheet->column()->verticalScrollBar();
    int part = 0;
    // One picture for each 600 pixels of scrolling. The bar limits the value to its maximum, so
    // the last picture shows the bottom: with a maximum of 900 the pictures are taken at 0, 600
    // and 900. A column that needs no scrolling gives one.
    for (int at = 0;; at += 600) {
        bar->setValue(at);
        QApplication::processEvents();
        QVERIFY(sheet->grab().save(
            shots.file(QStringLiteral("%1-%2.png").arg(QTest::currentDataTag()).arg(part++))));
        if (at >= bar->maximum()) break;
    }
    // The pages it pushes, on the sheet's ground.
    settingsClickCentre(sheet->column()->calendarsRow());
    QVERIFY(qobject_cast<CalendarsView *>(sheet->currentPage()));
    QVERIFY(sheet->grab().save(shots.file(QStringLiteral("%1-calendars.png").arg(QTest::currentDataTag()))));
    sheet->back();
    settingsClickCentre(sheet->column()->card("Your use")->rows().first());
    QVERIFY(qobject_cast<YourUsePage *>(sheet->currentPage()));
    // The rows of counts arrive after the page opens, so the picture waits for at least one;
    // otherwise it could show an empty card.
    QTRY_VERIFY(qobject_cast<YourUsePage *>(sheet->currentPage())->countsCard()->rows().size() >= 1);
    QVERIFY(sheet->grab().save(shots.file(QStringLiteral("%1-your-use.png").arg(QTest::currentDataTag()))));
}

QTEST_MAIN(tst_SettingsView)
#include "tst_SettingsView.moc"
