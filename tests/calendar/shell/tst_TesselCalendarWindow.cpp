/*
 * Checks the calendar window from the choice of its screen to the colours it draws. RootView picks
 * an access screen or the home view from the store's access, load state and calendar counts, and
 * the window rebuilds that root on a theme change while its store lives on. Changes reach the
 * window through process-wide objects: settings, the cloud fill, the command bus behind the menu,
 * and the application state. Tests that build a window therefore make a temporary home first, and
 * wait for the store's first load where they depend on calendars.
 */
#include "calendar/access/AccessView.h"
#include "calendar/home/HomeView.h"
#include "calendar/import/FantasticalImport.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/BarSearchField.h"
#include "calendar/shell/RootView.h"
#include "calendar/shell/SearchField.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/ColourContrast.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

using Access = CalendarStore::Access;
using State = AccessView::State;
namespace {
// The record belongs to the whole process and may hold entries from earlier tests, so compare the
// result with a count taken before the action.
int windowCount(const QString &raw)
{
    return int(Usage::recorded().count(raw));
}
} // namespace

// Qt Test runs a test once for each row its _data slot adds, with initTestCase once at the start
// and cleanup after every row.
class tst_TesselCalendarWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // Later tests cast the root's content to HomeView, so the view has to be installed before
        // the first window is built.
        HomeView::install();
        // The walkthrough stays closed over these windows.
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
    }
    // A failed check returns from a test early and skips the lines that tidy up at its end, so the
    // process-wide overrides are also reset here. The settings hook matters most: one test stores
    // a lambda that refers to its own local counter.
    void cleanup()
    {
        EventStore::setAccessOverride(std::nullopt);
        TesselCalendarMenu::openAppSettings() = nullptr;
    }
    void choice_data();
    void choice();
    void accessScreenSwitch_data();
    void accessScreenSwitch();
    void forcedScreenIsAPreview();
    void seedCheckOnlyOnAPositiveCount();
    void themeChangeRebuildsAndKeepsStore();
    void cloudGenerationReloads();
    void activationReadsAccess();
    void eachShowCountsAnOpen();
    void commandsReachTheHomeView();
    void appearanceIsTheWindowsOwn_data();
    void appearanceIsTheWindowsOwn();
    void searchPlaceholderReadsInEitherScheme_data();
    void searchPlaceholderReadsInEitherScheme();
};

// Access decides before the counts do: denied with 2 visible calendars still gives the denied
// screen. The load state and the counts matter only under full access.
void tst_TesselCalendarWindow::choice_data()
{
    QTest::addColumn<Access>("access");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("calendars");
    QTest::addColumn<int>("visible");
    QTest::addColumn<std::optional<State>>("screen");
    // An empty optional means that no access screen applies and the home view shows.
    const std::optional<State> home;
    QTest::addRow("not asked yet") << Access::notDetermined << false << 0 << 0 << std::optional(State::ask);
    QTest::addRow("denied") << Access::denied << true << 2 << 2 << std::optional(State::denied);
    QTest::addRow("restricted") << Access::restricted << false << 0 << 0 << std::optional(State::restricted);
    QTest::addRow("write-only even with calendars")
        << Access::writeOnly << true << 3 << 3 << std::optional(State::writeOnly);
    // Before the first load ends, a count of 0 says nothing about the folders, so it must not
    // bring up the no-calendars screen.
    QTest::addRow("full, first load running") << Access::full << false << 0 << 0 << home;
    // With 0 calendars there are also 0 visible ones, so this case fits the all-hidden condition
    // too; the order of the two checks decides.
    QTest::addRow("full, loaded, no calendars first")
        << Access::full << true << 0 << 0 << std::optional(State::noCalendars);
    QTest::addRow("full, loaded, both hidden")
        << Access::full << true << 2 << 0 << std::optional(State::allHidden);
    QTest::addRow("full, loaded, one shown") << Access::full << true << 2 << 1 << home;
}

void tst_TesselCalendarWindow::choice()
{
    QFETCH(Access, access);
    QFETCH(bool, loaded);
    QFETCH(int, calendars);
    QFETCH(int, visible);
    QFETCH(std::optional<State>, screen);
    QCOMPARE(RootView::choose(access, loaded, calendars, visible), screen);
}

// The value is the argument right after the switch and must equal a state's raw value exactly,
// including case. Anything else forces nothing, and the normal choice applies.
void tst_TesselCalendarWindow::accessScreenSwitch_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<std::optional<State>>("forced");
    const QString app = QStringLiteral("tessel-calendar");
    QTest::addRow("denied") << QStringList{app, "-accessScreen", "denied"} << std::optional(State::denied);
    QTest::addRow("each state by its raw value")
        << QStringList{app, "-x", "-accessScreen", "noCalendars"} << std::optional(State::noCalendars);
    QTest::addRow("capital letter ignored")
        << QStringList{app, "-accessScreen", "Denied"} << std::optional<State>();
    // The switch has no value after it here, so the parser must not read past the end of the list.
    QTest::addRow("last argument ignored") << QStringList{app, "-accessScreen"} << std::optional<State>();
    // The search stops at the first switch: its value "nope" names no state, and the valid "ask"
    // after the second one is not tried.
    QTest::addRow("only the first switch counts")
        << QStringList{app, "-accessScreen", "nope", "-accessScreen", "ask"} << std::optional<State>();
    QTest::addRow("no switch") << QStringList{app, "ask"} << std::optional<State>();
}

void tst_TesselCalendarWindow::accessScreenSwitch()
{
    QFETCH(QStringList, arguments);
    QFETCH(std::optional<State>, forced);
    QCOMPARE(RootView::forcedFrom(arguments), forced);
}

void tst_TesselCalendarWindow::forcedScreenIsAPreview()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    CalendarStore store;
    // The arguments are handed to the root directly, so the test does not depend on how its own
    // process was started.
    RootView root(store, {}, nullptr,
                  {QStringLiteral("app"), QStringLiteral("-accessScreen"), QStringLiteral("denied")});
    auto *view = qobject_cast<AccessView *>(root.content());
    QVERIFY(view);
    QCOMPARE(view->state(), State::denied);
    QVERIFY(view->isPreview());
    // The real access is full: the normal choice would be the home view.
    QCOMPARE(store.access(), Access::full);
    RootView normal(store, {}, nullptr,
                    {QStringLiteral("app"), QStringLiteral("-accessScreen"), QStringLiteral("Denied")});
    // The home view also shows while the first load runs, so only after the load does an empty
    // result prove that calendars were found and visible.
    QTRY_VERIFY(store.loaded());
    QCOMPARE(normal.showing(), std::optional<State>());
}

// The seed check belongs to a calendar count that becomes positive: 0 to 3 runs it once, and 3
// back to 0 leaves the counter at 1.
void tst_TesselCalendarWindow::seedCheckOnlyOnAPositiveCount()
{
    test::TempHome home;
    // A seed copy of the other calendar's settings, with one week start.
    QVERIFY(
        test::VdirFixture::write(FantasticalImport::seedFolder() + QStringLiteral("/prefs.plist"),
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                 "<key>FirstWeekday</key><integer>2</integer></dict></plist>\n"));
    // An empty main folder already gives full access, so the store finishes loading with 0
    // calendars and the no-calendars screen shows instead of the question for access.
    QDir().mkpath(EventStore::mainRoot());
    TesselCalendarWindow window;
    QTRY_VERIFY(window.store().loaded());
    QCOMPARE(window.seedChecks(), 0);
    QCOMPARE(qobject_cast<AccessView *>(window.root()->content())->state(), State::noCalendars);
    // Three calendars arrive: one check.
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    window.store().reload(false);
    QTRY_COMPARE(window.store().calendars().size(), 3);
    QTRY_COMPARE(window.seedChecks(), 1);
    // No calendars, no import; with them the seed is imported.
    QCOMPARE(Defaults::standard().intValue(QStringLiteral("week.start")), std::optional<qint64>(2));
    const std::optional<double> importedAt =
        Defaults::standard().doubleValue(QLatin1String(FantasticalImport::importedKey));
    QVERIFY(importedAt);
    QTRY_COMPARE(window.root()->showing(), std::optional<State>());
    // They go again: none.
    QVERIFY(QDir(EventStore::mainRoot()).removeRecursively());
    QVERIFY(QDir().mkpath(EventStore::mainRoot()));
    window.store().reload(false);
    QTRY_COMPARE(window.store().calendars().size(), 0);
    // An unwanted check could still arrive through the event loop after the count has changed, so
    // the loop runs for 50 ms before the counter is read.
    QTest::qWait(50);
    QCOMPARE(window.seedChecks(), 1);
    // The stamp has to equal the one read after the first import; a second import that wrote a new
    // stamp would show here.
    QCOMPARE(Defaults::standard().doubleValue(QLatin1String(FantasticalImport::importedKey)), importedAt);
}

void tst_TesselCalendarWindow::themeChangeRebuildsAndKeepsStore()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    TesselCalendarWindow window;
    window.resize(1180, 820);
    QTRY_VERIFY(window.store().loaded());
    // The address and the loaded occurrences are kept to show that the rebuild neither replaces
    // the store nor empties it.
    CalendarStore *store = &window.store();
    const OccurrenceList loaded = store->occurrences();
    QVERIFY(!loaded.isEmpty() || store->calendars().size() == 3);
    // A QPointer turns null when its object is deleted, so the later comparison never uses a
    // dangling address, even if a new root were placed at the same one.
    QPointer<RootView> before = window.root();
    QCOMPARE(window.rootBuilds(), 1);
    Defaults::standard().setValue(QStringLiteral("theme.id"), QStringLiteral("midnight"));
    QCOMPARE(TesselTheme::activeId(), QStringLiteral("midnight"));
    // No event loop runs between the setting and this check: the root must be rebuilt before
    // setValue returns.
    QCOMPARE(window.rootBuilds(), 2);
    QVERIFY(window.root() != before);
    QCOMPARE(&window.store(), store);
    QCOMPARE(store->occurrences(), loaded);
    // The window is not resized after the rebuild, so the new root has to be given the window's
    // full area when it is made.
    QCOMPARE(window.root()->geometry(), window.rect());
    // Another key leaves the root alone.
    Defaults::standard().setValue(QStringLiteral("week.start"), 2);
    QCOMPARE(window.rootBuilds(), 2);
    Defaults::standard().remove(QStringLiteral("theme.id"));
}

void tst_TesselCalendarWindow::cloudGenerationReloads()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    TesselCalendarWindow window;
    QTRY_VERIFY(window.store().loaded());
    // The count is read after the first load has finished, so the one extra load below can be put
    // down to the fill.
    const qint64 loads = window.store().loadCount();
    const QDateTime from = QDate::currentDate().startOfDay();
    // No rows are needed: a new range with an empty list is enough of a change to make the store
    // load again.
    CloudFill::shared().set({}, from, from.addDays(3));
    QTRY_COMPARE(window.store().loadCount(), loads + 1);
}

void tst_TesselCalendarWindow::activationReadsAccess()
{
    test::TempHome home;
    // A fresh home has no calendar folder, which the store reports as not determined, so the
    // window opens on the question for access.
    TesselCalendarWindow window;
    QCOMPARE(window.store().access(), Access::notDetermined);
    QCOMPARE(window.root()->showing(), std::optional(State::ask));
    // Granted meanwhile, elsewhere: the window sees it when the application comes back.
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    QCOMPARE(window.store().access(), Access::notDetermined);
    // The signal is emitted by hand so that the test does not rely on a real change of focus.
    // Going inactive must not read the access again.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QCOMPARE(window.store().access(), Access::notDetermined);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QCOMPARE(window.store().access(), Access::full);
    // Access is up to date as soon as the signal returns, but the screen may follow later, so it
    // is polled.
    QTRY_COMPARE(window.root()->showing(), std::optional<State>());
}

void tst_TesselCalendarWindow::eachShowCountsAnOpen()
{
    test::TempHome home;
    const int before = windowCount(QStringLiteral("app.open"));
    TesselCalendarWindow window;
    // Building the window counts nothing; the open is recorded when it is shown.
    QCOMPARE(windowCount(QStringLiteral("app.open")), before);
    window.show();
    QCOMPARE(windowCount(QStringLiteral("app.open")), before + 1);
    // Calling show on a window that is already visible does nothing, so it has to be hidden before
    // a second open can count.
    window.hide();
    window.show();
    QCOMPARE(windowCount(QStringLiteral("app.open")), before + 2);
}

void tst_TesselCalendarWindow::commandsReachTheHomeView()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    TesselCalendarWindow window;
    QTRY_VERIFY(qobject_cast<HomeView *>(window.root()->content()));
    auto *homeView = qobject_cast<HomeView *>(window.root()->content());
    TesselCalendarMenu::today();
    TesselCalendarMenu::search();
    TesselCalendarMenu::newEvent();
    TesselCalendarMenu::askAI();
    TesselCalendarMenu::showAgenda();
    TesselCalendarMenu::showDuzEradez();
    TesselCalendarMenu::showYear();
    // The list is read without waiting, so the commands must arrive while each menu call runs, and
    // in the order of the calls.
    QCOMPARE(homeView->heard(),
             (QList<TesselCommand>{TesselCommand::today, TesselCommand::search, TesselCommand::newEvent,
                                   TesselCommand::ask, TesselCommand::agenda, TesselCommand::duzeradez,
                                   TesselCommand::year}));
    // Settings before the face set its hook: the home view's own sheet; after: the hook.
    TesselCalendarMenu::settings();
    QCOMPARE(homeView->state().sheet(), std::optional<HomeState::Sheet>(HomeState::Sheet::settings));
    // The sheet is closed again so that the check after the second call can tell whether the hook
    // was used instead of the sheet.
    homeView->state().setSheet(std::nullopt);
    int opened = 0;
    // The lambda refers to the local counter, so the hook must be emptied before this function
    // ends.
    TesselCalendarMenu::openAppSettings() = [&] { ++opened; };
    TesselCalendarMenu::settings();
    QCOMPARE(opened, 1);
    QVERIFY(!homeView->state().sheet());
    TesselCalendarMenu::openAppSettings() = {};
}

// Only the exact texts "dark" and "light" fix the scheme; other values, the empty one included,
// leave it to the desktop.
void tst_TesselCalendarWindow::appearanceIsTheWindowsOwn_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("scheme"); // 1 dark, 0 light, -1 the desktop's
    QTest::addRow("dark") << "dark" << 1;
    QTest::addRow("light") << "light" << 0;
    QTest::addRow("capital D follows the desktop") << "Dark" << -1;
    QTest::addRow("system") << "system" << -1;
    QTest::addRow("empty") << "" << -1;
}

void tst_TesselCalendarWindow::appearanceIsTheWindowsOwn()
{
    QFETCH(QString, stored);
    QFETCH(int, scheme);
    test::TempHome home;
    // Each stored value runs under a light and a dark desktop, so a window that merely copies the
    // desktop cannot pass: "light" must stay light under the dark one.
    for (const bool desktopDark : {false, true}) {
        Appearance::Scope desktop(desktopDark);
        TesselCalendarWindow window;
        // The value is stored after the window is built, so this also checks that an open window
        // follows the change at once.
        Defaults::standard().setValue(QStringLiteral("appearance"), stored);
        // "Dark" has scheme -1 and takes desktopDark, so false and then true are expected; "light"
        // has 0, which gives false both times.
        const bool expected = scheme < 0 ? desktopDark : scheme == 1;
        QCOMPARE(window.dark(), expected);
        QCOMPARE(DynamicColor::isDark(window.palette()), expected);
        QCOMPARE(DynamicColor::isDark(window.root()->palette()), expected);
        // The tray face follows the desktop whatever this window shows.
        QCOMPARE(Appearance::shared().isDark(), desktopDark);
        // The override set by the scope must still be there: the window may not write its own
        // choice into the shared appearance.
        QCOMPARE(Appearance::shared().override(), std::optional<bool>(desktopDark));
        Defaults::standard().remove(QStringLiteral("appearance"));
    }
}

// Both directions are run because a colour left over from the first scheme can fail to stand out
// in either one.
void tst_TesselCalendarWindow::searchPlaceholderReadsInEitherScheme_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addRow("light, then dark") << "light"
                                      << "dark";
    QTest::addRow("dark, then light") << "dark"
                                      << "light";
}

// The bar's search field keeps its placeholder readable on the field when the window turns light or
// dark after it was made.
void tst_TesselCalendarWindow::searchPlaceholderReadsInEitherScheme()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    Defaults::standard().setValue(QStringLiteral("appearance"), from);
    TesselCalendarWindow window;
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    BarSearchField *field = nullptr;
    // The field is looked up again on each try, since the home view that holds it may appear only
    // after the window is exposed.
    QTRY_VERIFY((field = window.findChild<BarSearchField *>()) && field->isVisible());
    Defaults::standard().setValue(QStringLiteral("appearance"), to);
    const bool dark = to == QLatin1String("dark");
    QTRY_COMPARE(window.dark(), dark);
    auto *edit = field->findChild<QLineEdit *>();
    QVERIFY(edit);
    // A line edit draws its placeholder only while it is empty, and the pixel check below depends
    // on that.
    QVERIFY(edit->text().isEmpty() && !edit->placeholderText().isEmpty());
    const QColor placeholder = edit->palette().color(QPalette::PlaceholderText);
    const QColor ground = Theme::card().resolve(dark);
    QCOMPARE(placeholder, Theme::muted().resolve(dark));
    QVERIFY2(test::contrastRatio(placeholder, ground) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2").arg(placeholder.name(), ground.name())));
    QCOMPARE(edit->palette().color(QPalette::Text), Theme::ink().resolve(dark));
    // And so it is drawn: the placeholder's strongest pixels stand out from the field as its colour does.
    const QImage image = field->grab().toImage();
    // The edit is a descendant of the field, so its rectangle is moved into the field's
    // coordinates, which are those of the grabbed image.
    const QRect area(edit->mapTo(field, QPoint(0, 0)), edit->size());
    double strongest = 0;
    // The loops count logical points, while the image holds device pixels: at a ratio of 2, point
    // (10, 5) reads pixel (20, 10). QRect's bottom and right are the last points inside it, hence
    // the inclusive bounds.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest =
                std::max(strongest, test::contrastRatio(image.pixelColor(x * image.devicePixelRatio(),
                                                                         y * image.devicePixelRatio()),
                                                        ground));
    // Smoothed edges of thin strokes mix with the ground, so the drawn text is held to a slightly
    // lower ratio than the palette colour above.
    QVERIFY2(strongest >= 4.0, qPrintable(QString::number(strongest)));
    // The search sheet's field, made in the new scheme, reads the same.
    TesselCalendarMenu::search();
    SearchField *sheetField = nullptr;
    QTRY_VERIFY((sheetField = window.findChild<SearchField *>()) && sheetField->isVisible());
    QCOMPARE(sheetField->edit()->palette().color(QPalette::PlaceholderText), Theme::muted().resolve(dark));
    QCOMPARE(sheetField->edit()->palette().color(QPalette::Text), Theme::ink().resolve(dark));
    Defaults::standard().remove(QStringLiteral("appearance"));
}

QTEST_MAIN(tst_TesselCalendarWindow)
#include "tst_TesselCalendarWindow.moc"
