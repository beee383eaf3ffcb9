/*
 * Checks the settings window's behaviour in two setups. Some tests drive SettingsWindow::shared(),
 * whose window and tab live on from test to test; the others call showRoot for a bare SettingsRoot
 * on this class's own model, which init renews before each test and data row. Input goes in as
 * clicks, keys or writes to Defaults, and the result is read from the model, the widgets or a
 * grabbed image. Defaults, AppState, CalendarFeed and Stats are shared by the process, so tests
 * reset what init does not. The order of the slots matters, as the first test needs a window that
 * does not exist yet.
 */
#include "calendar/look/TesselTheme.h"
#include "calendar/look/TesselType.h"
#include "kits/diagnostics/Stats.h"
#include "kits/update/RKUpdateSigning.h"
#include "kits/update/RKUpdatesSettingsView.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Segments.h"
#include "menubar/kit/Theme.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/AboutPage.h"
#include "menubar/settings/AlertsPage.h"
#include "menubar/settings/Choice.h"
#include "menubar/settings/GeneralSettings.h"
#include "menubar/settings/SettingsRoot.h"
#include "menubar/settings/SettingsTabButton.h"
#include "menubar/settings/SettingsWindow.h"
#include "menubar/settings/SignInCard.h"
#include "menubar/settings/TurnOnCard.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "platform/SavedFrame.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The settings window and its root: which tab a `show` opens, the title, the usage count, the keys
// that pick tabs, the size rules, the scheme, theme and font design, the Alerts tab's cards, the
// keyboard's way between the tab bar and the page, and the saved frame.
class tst_SettingsWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    // Qt Test runs the slots in the order declared here, and this one expects that the shared
    // window has never been shown. Keep it ahead of the other tests that use
    // SettingsWindow::shared().
    void firstShowIsGeneralThenRetitles();
    void reopensOnTheLastTab();
    void everyShowCountsOnce();
    void frameIsKeptAndRestoredOnlyOnAScreen();
    void ctrlDigitsSelectTabs();
    void ctrlTabSteps();
    void clickingAButtonSelectsItsTab();
    void sizeRules();
    void scheme_data();
    void scheme();
    void themeChangeRebuildsEveryPage();
    void fontDesignReachesEveryText();
    void alertsTab_data();
    void alertsTab();
    void turnOnCardFollowsAlertsLiveAndOnReopening();
    void updatesTabHostsTheKitsRows_data();
    void updatesTabHostsTheKitsRows();
    void tabFromTheBarScrollsTheControlIntoView();
    void tabChangeKeepsTheKeyboardOnTheBar();
    void pickingLightOrDarkKeepsThePlace_data();
    void pickingLightOrDarkKeepsThePlace();

private:
    std::unique_ptr<test::TempHome> m_home;
    // The root is built on a reference to this model, so the model has to outlive it. Members are
    // destroyed in reverse order, which takes the root away first.
    std::unique_ptr<SettingsModel> m_model;
    std::unique_ptr<SettingsRoot> m_root;
    // Shows a new root on the current model. Whatever is set on the model before the call, such as
    // its tab, is what the root opens with.
    void showRoot(int width = 760, int height = 680);
};

void tst_SettingsWindow::initTestCase()
{
    m_home = std::make_unique<test::TempHome>();
}

void tst_SettingsWindow::cleanupTestCase()
{
    // The widgets go or are hidden while the home is still there. The shared window is only
    // hidden, as it is not this class's to delete, and it may be null if no test has opened it.
    m_root.reset();
    if (QWidget *window = SettingsWindow::shared().window()) window->hide();
    m_home.reset();
}

// Runs before each test function and also before each data row.
void tst_SettingsWindow::init()
{
    // The old root goes before its model is replaced on the next line; the other way round it
    // would for a moment refer to a deleted model.
    m_root.reset();
    m_model = std::make_unique<SettingsModel>();
    // Clears the three keys that decide scheme, theme and font, so a test that sets none of them
    // starts from the default look. The shared window's tab and frame are not reset here.
    for (const char *key : {"appearance", "theme.id", "theme.type"})
        Defaults::standard().remove(QString::fromLatin1(key));
    // Lets a test compare counts with exact numbers, whatever the tests before it recorded.
    Stats::clearRecorded();
}

namespace {
// What the Alerts tab holds, top to bottom: "sign-in" for its sign-in card (there while it shows
// nothing, signed in), "turn-on" and "alerts" for its turn-on card and page while they show.
QStringList alertsTabOrder(QWidget *page)
{
    // Finishes pending rebuilds and layouts, so that the children found are the current ones and
    // their y values are final.
    QApplication::processEvents();
    QList<std::pair<int, QString>> shown;
    // Only direct children are looked at, so the names stand for the tab's top-level blocks and
    // nothing nested in them is counted.
    for (QWidget *child : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Stands before the visibility check on purpose: the sign-in card is listed even while
        // hidden, the other two only while they show.
        if (qobject_cast<SignInCard *>(child)) shown.append({child->y(), QStringLiteral("sign-in")});
        if (!child->isVisibleTo(page)) continue;
        if (qobject_cast<TurnOnCard *>(child)) shown.append({child->y(), QStringLiteral("turn-on")});
        if (qobject_cast<AlertsPage *>(child)) shown.append({child->y(), QStringLiteral("alerts")});
    }
    // The order of the children need not be their order on screen, so they are sorted by y. Blocks
    // at an equal y keep the order in which they were found.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList order;
    for (const auto &[y, name] : shown)
        order.append(name);
    return order;
}
} // namespace

void tst_SettingsWindow::showRoot(int width, int height)
{
    // Takes the model by reference, so a test can go on changing m_model and see the root follow.
    m_root = std::make_unique<SettingsRoot>(*m_model);
    m_root->resize(width, height);
    m_root->show();
    // As this is a helper, a failure here ends only the helper and not the test that called it.
    QVERIFY(QTest::qWaitForWindowExposed(m_root.get(), tessel::test::mustComeMs));
}

void tst_SettingsWindow::firstShowIsGeneralThenRetitles()
{
    SettingsWindow &settings = SettingsWindow::shared();
    // Holds only while nothing has asked the shared object to show itself; the window is made on
    // the first show.
    QVERIFY(!settings.window());
    settings.show(std::nullopt);
    QWidget *window = settings.window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(settings.currentTab(), std::optional(SettingsTab::general));
    QCOMPARE(window->windowTitle(), QStringLiteral("General"));
    QCOMPARE(window->size(), QSize(SettingsWindow::defaultWidth, SettingsWindow::defaultHeight));
    QVERIFY(settings.root()->page()->findChild<GeneralSettings *>());
    settings.show(SettingsTab::about);
    // The same pointer shows that a second show moves the existing window to another tab and makes
    // no new one.
    QCOMPARE(settings.window(), window);
    QCOMPARE(window->windowTitle(), QStringLiteral("About"));
    QVERIFY(settings.root()->page()->findChild<AboutPage *>());
    // Any writer of the tab retitles the window.
    settings.model().setTab(SettingsTab::events);
    QCOMPARE(window->windowTitle(), QStringLiteral("Events"));
}

void tst_SettingsWindow::reopensOnTheLastTab()
{
    SettingsWindow &settings = SettingsWindow::shared();
    settings.show(SettingsTab::weather);
    QWidget *window = settings.window();
    // The window must survive its own close: the comparison after the next show expects the same
    // pointer, so closing may hide it but not delete it.
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    // No tab is asked for, so the window has to come back on Weather, the tab it was closed on.
    settings.show(std::nullopt);
    QCOMPARE(settings.window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Weather"));
    QCOMPARE(settings.currentTab(), std::optional(SettingsTab::weather));
    window->close();
    // A tab that is asked for wins over the remembered one, also when the window is closed at that
    // moment.
    settings.show(SettingsTab::calendars);
    QCOMPARE(window->windowTitle(), QStringLiteral("Calendars"));
}

void tst_SettingsWindow::everyShowCountsOnce()
{
    SettingsWindow &settings = SettingsWindow::shared();
    // Counts how often the name is in the recorded list, which init has just emptied.
    const auto opens = [] { return Stats::recorded().count(QStringLiteral("settings.open")); };
    settings.show(std::nullopt);
    QCOMPARE(opens(), 1);
    settings.show(std::nullopt); // already in front
    QCOMPARE(opens(), 2);
    // Also brings the window to General, so that the click on Events below is a real change of tab
    // and its missing count means something.
    settings.show(SettingsTab::general);
    QCOMPARE(opens(), 3);
    // Picking a tab in the window counts nothing.
    settings.root()->tabButton(SettingsTab::events)->click();
    QCOMPARE(settings.currentTab(), std::optional(SettingsTab::events));
    QCOMPARE(opens(), 3);
}

void tst_SettingsWindow::frameIsKeptAndRestoredOnlyOnAScreen()
{
    SettingsWindow &settings = SettingsWindow::shared();
    settings.show(std::nullopt);
    QWidget *window = settings.window();
    window->setGeometry(QRect(40, 50, 800, 700));
    // Read with no close in between: moving or resizing the window must already have stored the
    // frame.
    const auto stored = Defaults::standard().dictionaryValue(QString::fromLatin1(SettingsWindow::frameKey));
    QVERIFY(stored);
    QCOMPARE(stored->value("width").toInt(), 800);
    QCOMPARE(stored->value("x").toInt(), 40);
    // The stored map has to come back as the same rectangle, so saving and loading must agree on
    // the four keys.
    QCOMPARE(SavedFrame::load(QString::fromLatin1(SettingsWindow::frameKey)),
             std::optional(QRect(40, 50, 800, 700)));
    // A frame on no connected screen is not brought back.
    Defaults::standard().setValue(QStringLiteral("frame.offscreen"),
                                  QVariantMap{{"x", 90000}, {"y", 90000}, {"width", 760}, {"height", 680}});
    // The key exists and is well formed, yet load gives nothing, because no screen reaches 90000,
    // 90000.
    QCOMPARE(SavedFrame::load(QStringLiteral("frame.offscreen")), std::nullopt);
    QVERIFY(!SavedFrame::onScreens(QRect(0, 0, 100, 100), {QRect(70, 70, 200, 200)})); // 30 by 30 shows
    // Here 100 - 60 leaves 40 by 40 pixels on the screen, which is enough, while the 30 by 30
    // above is not. The limit for such a corner therefore lies above 30 and at most at 40.
    QVERIFY(SavedFrame::onScreens(QRect(0, 0, 100, 100), {QRect(60, 60, 200, 200)}));
}

void tst_SettingsWindow::ctrlDigitsSelectTabs()
{
    showRoot();
    m_root->activateWindow();
    // The keys are sent only once the window is active, as shortcuts depend on the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_root.get(), tessel::test::mustComeMs));
    QList<SettingsTab> reached;
    // Goes from 8 down to 1 because the model starts on General: this way Ctrl+1 too has to change
    // the tab. Each tab reached is put in front, so the list ends up in the order 1 to 8.
    for (int digit = 8; digit >= 1; --digit) {
        QTest::keyClick(m_root.get(), Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier);
        reached.prepend(m_model->tab());
    }
    // Compares the whole list, so there must be exactly eight tabs and digit n must pick the nth.
    // Calendars, on Ctrl+5, is the fifth. A ninth tab or another order needs a change here and in
    // the tooltip below.
    QCOMPARE(reached, SettingsTabs::all());
    QCOMPARE(m_root->tabButton(SettingsTab::calendars)->toolTip(), QStringLiteral("Calendars (Ctrl+5)"));
}

void tst_SettingsWindow::ctrlTabSteps()
{
    showRoot();
    m_root->tabButton(SettingsTab::general)->setFocus();
    // Sent to the widget that has the focus, as a real key press would be; after a step that may
    // be another widget, so it is asked for again each time.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_model->tab(), SettingsTab::appearance);
    // With Shift held, Qt reports the Tab key as Key_Backtab. The first of these two steps goes
    // from Appearance back to General, the second past the start to About, the last tab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_model->tab(), SettingsTab::about); // wraps
}

void tst_SettingsWindow::clickingAButtonSelectsItsTab()
{
    showRoot();
    SettingsTabButton *weather = m_root->tabButton(SettingsTab::weather);
    // Aims 4 pixels in from the left and 4 up from the bottom, so a button that reacts only near
    // its icon or text would fail.
    QTest::mouseClick(weather, Qt::LeftButton, {},
                      QPoint(4, weather->height() - 4)); // the rounded area's corner
    QCOMPARE(m_model->tab(), SettingsTab::weather);
    // Goes through all the buttons, so that the one checked before must have let go.
    for (SettingsTab tab : SettingsTabs::all())
        QCOMPARE(m_root->tabButton(tab)->isChecked(), tab == SettingsTab::weather);
    QCOMPARE(m_root->page()->objectName(), QStringLiteral("settingsPage.Weather"));
}

void tst_SettingsWindow::sizeRules()
{
    // Wider than the column may become, so that its upper limit takes effect.
    showRoot(1500, 900);
    QCOMPARE(m_root->minimumSize(), QSize(SettingsRoot::minWidth, SettingsRoot::minHeight));
    // Waits for the layout to bring the column down to its limit; the next line then demands the
    // limit exactly, as a narrower column would pass this one.
    QTRY_VERIFY(m_root->column()->width() <= SettingsRoot::columnMaxWidth);
    QCOMPARE(m_root->column()->width(), SettingsRoot::columnMaxWidth);
    // The column is centred in the window.
    const QRect column(m_root->column()->mapTo(m_root.get(), QPoint(0, 0)), m_root->column()->size());
    // Allows 10 pixels either way: in a window 1500 wide the column's centre may lie from 740 to
    // 760.
    QVERIFY(qAbs(column.center().x() - m_root->width() / 2) <= 10);
    // Every tab fits the bar at the smallest width.
    m_root->resize(SettingsRoot::minWidth, SettingsRoot::minHeight);
    QTRY_COMPARE(m_root->width(), SettingsRoot::minWidth);
    for (SettingsTab tab : SettingsTabs::all()) {
        const SettingsTabButton *button = m_root->tabButton(tab);
        const QRect shown(button->mapTo(m_root.get(), QPoint(0, 0)), button->size());
        QVERIFY2(m_root->rect().contains(shown), qPrintable(SettingsTabs::title(tab)));
        // Being inside the window is not enough, since a squeezed button would be inside too; each
        // must also keep the width its own minimum hint asks for.
        QVERIFY(button->width() >= button->minimumSizeHint().width());
    }
    // On a small screen the minimum gives way and the page scrolls.
    m_root->fitMinimumTo(QSize(600, 380));
    QCOMPARE(m_root->minimumSize(), QSize(600, 380));
}

// Only the exact words "dark" and "light" override the desktop. The match minds capitals: "Dark"
// on a light desktop gives a light window, just as "system" does.
void tst_SettingsWindow::scheme_data()
{
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<bool>("desktopDark");
    QTest::addColumn<bool>("dark");
    QTest::addRow("dark on a light desktop") << "dark" << false << true;
    QTest::addRow("light on a dark desktop") << "light" << true << false;
    QTest::addRow("system follows a dark desktop") << "system" << true << true;
    QTest::addRow("system follows a light desktop") << "system" << false << false;
    QTest::addRow("empty follows") << "" << true << true;
    QTest::addRow("another text follows") << "Dark" << false << false;
}

void tst_SettingsWindow::scheme()
{
    QFETCH(QString, appearance);
    QFETCH(bool, desktopDark);
    QFETCH(bool, dark);
    // A named local, so that it lasts to the end of the row; the isDark check further down relies
    // on it.
    const Appearance::Scope desktop(desktopDark);
    Defaults::standard().setValue(QStringLiteral("appearance"), appearance);
    showRoot();
    QCOMPARE(m_root->dark(), dark);
    // With "theme.id" removed in init the first theme in the list is in force, so its colours are
    // the ones expected.
    const calendar::TesselTheme &classic = calendar::TesselTheme::all().first();
    const QColor ground = Theme::color(dark ? classic.ground.dark : classic.ground.light);
    QCOMPARE(m_root->palette().color(QPalette::Window), ground);
    // The page paints its ground in that scheme (beside the column), and so does a card's text, whatever
    // the desktop is.
    const QImage image = m_root->grab().toImage();
    // Taken 10 pixels from the left and bottom edges, where the ground lies bare beside the
    // centred column. A control there would spoil the comparison.
    QCOMPARE(image.pixelColor(10, m_root->height() - 10), ground);
    const KitLabel *heading = m_root->page()->findChild<Card *>()->findChild<KitLabel *>();
    {
        // The block ends this object's life right after the colour is read, so the check of the
        // process-wide appearance below runs without it.
        const Theme::Scheme scheme(*heading);
        QCOMPARE(heading->roleColor(), Theme::color(dark ? classic.muted.dark : classic.muted.light));
    }
    // The process-wide appearance is never touched.
    QCOMPARE(Appearance::shared().isDark(), desktopDark);
    // Changing the key later changes the window.
    Defaults::standard().setValue(QStringLiteral("appearance"),
                                  dark ? QStringLiteral("light") : QStringLiteral("dark"));
    // The same root has to follow, with no new one built. A row that followed a dark desktop now
    // has "light" written, so an explicit word must also replace a followed scheme.
    QCOMPARE(m_root->dark(), !dark);
}

void tst_SettingsWindow::themeChangeRebuildsEveryPage()
{
    showRoot();
    const calendar::TesselTheme *midnight = nullptr;
    for (const calendar::TesselTheme &theme : calendar::TesselTheme::all())
        if (theme.id == "midnight") midnight = &theme;
    // The pointer stays null if no theme has this id, and it is dereferenced further down.
    QVERIFY(midnight);
    // Written after the root is shown, so these changes have to reach a window that is already
    // open.
    Defaults::standard().setValue(QStringLiteral("appearance"), QStringLiteral("light"));
    Defaults::standard().setValue(QStringLiteral("theme.id"), QStringLiteral("midnight"));
    const QColor ground = Theme::color(midnight->ground.light);
    for (SettingsTab tab : SettingsTabs::all()) {
        m_model->setTab(tab);
        const QPointer<QWidget> before = m_root->page();
        // Read after setTab, so that building the new tab's page does not count among the theme
        // changes.
        const int builds = m_root->pageBuilds();
        Defaults::standard().setValue(QStringLiteral("theme.id"), QStringLiteral("sage"));
        Defaults::standard().setValue(QStringLiteral("theme.id"), QStringLiteral("midnight"));
        // Two writes with two different themes must give two builds, one each: a count of 5
        // becomes 7. Ending on midnight leaves the same ground colour to be expected on each tab.
        QCOMPARE(m_root->pageBuilds(), builds + 2);
        QVERIFY(m_root->page() != before);
        QCOMPARE(calendar::TesselTheme::activeId(), QStringLiteral("midnight"));
        const QImage image = m_root->grab().toImage();
        QVERIFY2(image.pixelColor(10, m_root->height() - 10) == ground, qPrintable(SettingsTabs::title(tab)));
    }
}

void tst_SettingsWindow::fontDesignReachesEveryText()
{
    // Set before the root is built, so the page starts out in serif; the switch back at the end is
    // made on the open window.
    Defaults::standard().setValue(QStringLiteral("theme.type"), QStringLiteral("serif"));
    showRoot();
    const QString serif = calendar::TesselType::serifFamily();
    QVERIFY(!serif.isEmpty());
    const QList<KitLabel *> labels = m_root->page()->findChildren<KitLabel *>();
    QVERIFY(!labels.isEmpty());
    // The qualified call reads the font held by the QLabel part itself, past anything KitLabel may
    // declare under the same name.
    for (const KitLabel *label : labels)
        QCOMPARE(label->QLabel::font().family(), serif);
    QCOMPARE(m_root->page()->findChild<Choice *>()->font().family(), serif);
    Defaults::standard().setValue(QStringLiteral("theme.type"), QStringLiteral("default"));
    // The page is asked for again, as pointers into it from before the change may no longer be
    // valid.
    QVERIFY(m_root->page()->findChild<KitLabel *>()->QLabel::font().family() != serif);
}

// The turn-on card is expected in one case only, signed in with alerts off. Signed out, it stays
// away although alerts are off.
void tst_SettingsWindow::alertsTab_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("alertsOn");
    QTest::addColumn<bool>("turnOnCard");
    QTest::addRow("signed out") << false << false << false;
    QTest::addRow("signed in, alerts off") << true << false << true;
    QTest::addRow("signed in, alerts on") << true << true << false;
}

void tst_SettingsWindow::alertsTab()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, alertsOn);
    QFETCH(bool, turnOnCard);
    // Account and alert state are set before the root is built, so this covers a page that opens
    // in the state. Changes on an open page are left to the next test.
    CalendarFeed::shared().setSignIn(signedIn ? SignIn::signedIn(QStringLiteral("ada@example.com"))
                                              : SignIn::refused(QStringLiteral("signed out")));
    AppState::shared().setMacOn(alertsOn);
    m_model->setTab(SettingsTab::alerts);
    showRoot();
    const QStringList expected =
        turnOnCard ? QStringList{"sign-in", "turn-on", "alerts"} : QStringList{"sign-in", "alerts"};
    QCOMPARE(alertsTabOrder(m_root->page()), expected);
    // Both objects are shared by the process and init does not reset them.
    AppState::shared().setMacOn(false);
    CalendarFeed::shared().setSignIn(SignIn::unknown());
}

// The turn-on card is there exactly while the account is signed in and alerts are off here, whatever
// turned them on or off, at once on the open page and when the window is opened again.
void tst_SettingsWindow::turnOnCardFollowsAlertsLiveAndOnReopening()
{
    CalendarFeed::shared().setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    // Sets both conditions itself and does not count on what earlier tests left behind.
    AppState::shared().setMacOn(false);
    SettingsWindow &settings = SettingsWindow::shared();
    settings.show(SettingsTab::alerts);
    QWidget *window = settings.window();
    QVERIFY(QTest::qWaitForWindowExposed(window, tessel::test::mustComeMs));
    const QStringList withCard{"sign-in", "turn-on", "alerts"};
    const QStringList withoutCard{"sign-in", "alerts"};
    // Asks for the page on each call and never keeps it, because a change may have built the page
    // again.
    const auto order = [&settings] { return alertsTabOrder(settings.root()->page()); };
    // Closes and shows the same window with no tab named, so it comes back on Alerts. The return
    // value is whether it was exposed in time.
    const auto reopen = [&settings, window] {
        window->close();
        settings.show();
        return QTest::qWaitForWindowExposed(window, tessel::test::mustComeMs);
    };
    QCOMPARE(order(), withCard);

    // Turned on from the card's own button: the card goes at once, and stays gone on reopening.
    const TurnOnCard *card = settings.root()->page()->findChild<TurnOnCard *>();
    QVERIFY(card);
    QTest::mouseClick(card->turnOnButton(), Qt::LeftButton);
    // Read straight after the click, so the button has to change the shared state itself and at
    // once.
    QVERIFY(AppState::shared().macOn());
    QCOMPARE(order(), withoutCard);
    QVERIFY(reopen());
    QCOMPARE(order(), withoutCard);

    // Turned off from the page's switch: it comes back between the sign-in card and the page, and
    // counts as shown.
    Stats::clearRecorded();
    // Finds the switch by its row's label and returns null while no such row shows, which lets the
    // waits below try again. It is called anew for each use, since the page and its switch may
    // have been replaced.
    const auto alertsSwitch = [&settings]() -> QWidget * {
        for (Row *row : settings.root()->page()->findChildren<Row *>())
            if (row->isVisible() &&
                row->labelWidget()->text() == QLatin1String("Meeting alerts on this computer"))
                return row->trailing();
        return nullptr;
    };
    QTRY_VERIFY(alertsSwitch());
    QTest::mouseClick(alertsSwitch(), Qt::LeftButton);
    QVERIFY(!AppState::shared().macOn());
    QCOMPARE(order(), withCard);
    // The counts were cleared after the card's earlier showing, so this one stands for its return
    // alone. It is read before the window is reopened.
    QCOMPARE(Stats::recorded().count(QStringLiteral("funnel:onboarding:shown")), 1);
    QVERIFY(reopen());
    QCOMPARE(order(), withCard);

    // Turned on again from the page's switch, once the page has been built again for the last change.
    QTRY_VERIFY(alertsSwitch() && !qobject_cast<QAbstractButton *>(alertsSwitch())->isChecked());
    QTest::mouseClick(alertsSwitch(), Qt::LeftButton);
    QVERIFY(AppState::shared().macOn());
    QCOMPARE(order(), withoutCard);

    // Alerts off but the account signed out: no card; signed in again: the card.
    AppState::shared().setMacOn(false);
    // From here on the shared objects are changed directly and not through a control, and the open
    // page still has to follow each time.
    QCOMPARE(order(), withCard);
    CalendarFeed::shared().setSignIn(SignIn::refused(QStringLiteral("signed out")));
    QCOMPARE(order(), withoutCard);
    CalendarFeed::shared().setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    QCOMPARE(order(), withCard);

    // Leaves the shared window hidden and both states neutral for the tests that follow.
    window->hide();
    AppState::shared().setMacOn(false);
    CalendarFeed::shared().setSignIn(SignIn::unknown());
}

void tst_SettingsWindow::updatesTabHostsTheKitsRows_data()
{
    QTest::addColumn<bool>("signingKey");
    QTest::addColumn<QString>("note");
    QTest::addRow("a signed build") << true
                                    << "Tessel Calendar keeps itself up to date from Kestrano's update feed.";
    // The card promises nothing the page below it cannot do.
    QTest::addRow("a build without a key")
        << false << "This build of Tessel Calendar does not update itself.";
}

void tst_SettingsWindow::updatesTabHostsTheKitsRows()
{
    QFETCH(bool, signingKey);
    QFETCH(QString, note);
    RKUpdate::setTrustedKeyForTests(signingKey ? std::optional<QByteArray>(QByteArray(32, '\x2a'))
                                               : std::nullopt);
    // Taking the test key away does not remove a key built into the program. In such a build the
    // row without a key cannot come about, so it is skipped.
    if (!signingKey && RKUpdate::builtInPublicKey()) QSKIP("this build carries an update signing key");
    // The key is settled before the page is built, as both the note and the button are read from
    // it only once here.
    m_model->setTab(SettingsTab::updates);
    showRoot();
    const Card *card = m_root->page()->findChild<Card *>();
    QVERIFY(card);
    QStringList texts;
    for (const KitLabel *label : card->findChildren<KitLabel *>())
        texts.append(label->text());
    const QStringList expected{"UPDATES", note};
    // The list must match exactly and in order: a further label of this kind in the card would
    // fail, and so would another wording of the note.
    QCOMPARE(texts, expected);
    const auto *rows = card->findChild<RKUpdatesSettingsView *>();
    QVERIFY(rows);
    QCOMPARE(rows->appName(), QStringLiteral("Tessel Calendar"));
    // The button has to agree with the note: it is enabled only where there is a key to check
    // updates with.
    QCOMPARE(rows->checkButton()->isEnabled(), signingKey);
    // The test key is process-wide too, so it is taken away again after the row.
    RKUpdate::setTrustedKeyForTests(std::nullopt);
}

void tst_SettingsWindow::tabFromTheBarScrollsTheControlIntoView()
{
    // Low enough that the General page does not fit, since without something to scroll the test
    // would prove nothing.
    showRoot(760, 540);
    m_root->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_root.get(), tessel::test::mustComeMs));
    QScrollArea *scroller = m_root->scroller();
    // Waits for the scroll bar to gain a range, which happens once the page has been laid out.
    QTRY_VERIFY(scroller->verticalScrollBar()->maximum() > 0);
    // Walk backwards from the tab bar: the page's last control is far below.
    m_root->tabButton(SettingsTab::general)->setFocus();
    // The focus chain is a ring, so one step back from the first tab button lands on the page's
    // last control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused && m_root->page()->isAncestorOf(focused));
    const QPoint top = focused->mapTo(scroller->viewport(), QPoint(0, 0));
    // The whole control must be in view: in a viewport 400 high, one that is 30 high may have its
    // top anywhere from 0 to 370.
    QVERIFY(top.y() >= 0 && top.y() + focused->height() <= scroller->viewport()->height());
    // And forwards from the bar the first control shows at the top.
    m_root->tabButton(SettingsTab::general)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    focused = QApplication::focusWidget();
    // A single Tab leads from the bar into the page, so the other tab buttons are not stops on the
    // way. The name pins down which control comes first and changes with the page.
    QCOMPARE(focused->accessibleName(), QStringLiteral("Quick entry from any app"));
    QVERIFY(focused->mapTo(scroller->viewport(), QPoint(0, 0)).y() >= 0);
}

void tst_SettingsWindow::tabChangeKeepsTheKeyboardOnTheBar()
{
    showRoot();
    m_root->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_root.get(), tessel::test::mustComeMs));
    m_root->tabButton(SettingsTab::general)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    // The page has changed, but the focus must sit on the new tab's button; left on the old one,
    // the next arrow key would step from the wrong place.
    QCOMPARE(QApplication::focusWidget(), m_root->tabButton(SettingsTab::appearance));
    // Arrows walk the bar and select as they go.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // One step right of Appearance is Events, so the arrow has to move both the selection and the
    // focus.
    QCOMPARE(m_model->tab(), SettingsTab::events);
    QCOMPARE(QApplication::focusWidget(), m_root->tabButton(SettingsTab::events));
}

// The first column is the word stored under "appearance", the second the title on the segment,
// hence the different spelling. Each row starts from another choice than the one it picks, so the
// click is a real change.
void tst_SettingsWindow::pickingLightOrDarkKeepsThePlace_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("pick");
    QTest::addRow("Dark") << "light"
                          << "Dark";
    QTest::addRow("Light") << "dark"
                           << "Light";
    QTest::addRow("Automatic") << "dark"
                               << "Automatic";
}

// The Appearance page builds itself again when light or dark is picked; the page stays where it was
// scrolled to, with the picker in sight.
void tst_SettingsWindow::pickingLightOrDarkKeepsThePlace()
{
    QFETCH(QString, from);
    QFETCH(QString, pick);
    Defaults::standard().setValue(QStringLiteral("appearance"), from);
    // Short, as on a small screen, so that the picker lies below the page's first screen.
    showRoot();
    // A widget cannot be resized below its minimum, so the minimum comes down to 600 by 380 before
    // the height is set to 400.
    m_root->fitMinimumTo(QSize(600, 380));
    m_root->resize(760, 400);
    m_model->setTab(SettingsTab::appearance);
    QScrollArea *scroller = m_root->scroller();
    // The picker is known by its three options with "Dark" as the third. The size is tested before
    // at(2) is read, as a page may hold segments with fewer options.
    const auto picker = [this]() -> Segments * {
        for (Segments *segments : m_root->page()->findChildren<Segments *>())
            if (segments->isVisible() && segments->options().size() == 3 &&
                segments->options().at(2).title == QStringLiteral("Dark"))
                return segments;
        return nullptr;
    };
    QTRY_VERIFY(picker());
    // A QPointer turns null when its widget is deleted. That is how the wait after the click can
    // tell that the page was really built again.
    QPointer<Segments> before = picker();
    const auto inSight = [scroller](const QWidget *widget) {
        const int top = widget->mapTo(scroller->viewport(), QPoint(0, 0)).y();
        return top >= 0 && top + widget->height() <= scroller->viewport()->height();
    };
    // Scrolled down to the picker once the page has its final height.
    QTRY_VERIFY([&] {
        // Each try lets pending layouts run before and after scrolling, because a page that still
        // grows would move the picker out of sight again.
        QCoreApplication::processEvents();
        scroller->ensureWidgetVisible(before);
        QCoreApplication::processEvents();
        return inSight(before);
    }());
    const int place = scroller->verticalScrollBar()->value();
    // The page must really be scrolled. At 0 a rebuilt page that jumped to its top would pass as
    // having kept its place.
    QVERIFY(place > 0);
    // The segment is found by its title, and -1 remains if there is none, which the check below
    // catches before segmentRect is asked.
    int index = -1;
    for (int i = 0; i < before->options().size(); ++i)
        if (before->options().at(i).title == pick) index = i;
    QVERIFY(index >= 0);
    QTest::mouseClick(before, Qt::LeftButton, {}, before->segmentRect(index).center());
    // The page is built again with the new choice selected, where it was.
    QTRY_VERIFY(!before && picker() && picker()->selectedIndexes() == QList<int>{index});
    // Asks for the picker anew, since the old one is gone by now. Once the new one is in view, the
    // scroll value must equal the earlier one exactly.
    QTRY_VERIFY(inSight(picker()));
    QCOMPARE(scroller->verticalScrollBar()->value(), place);
}

QTEST_MAIN(tst_SettingsWindow)
#include "tst_SettingsWindow.moc"
