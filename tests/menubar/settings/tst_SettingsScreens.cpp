/*
 * Draws the settings pages with fixture data and measures the real widgets. The layout tests share
 * one path: they write the look into Defaults, build a SettingsModel and a SettingsRoot on it,
 * show the root, wait until it is exposed, pass it to checkLayout and save a grab. openPicker goes
 * another way, clicking a Choice open and measuring its popover. Defaults and the shared stores
 * outlive a test, so what a page needs is set before the root is built and put back at the end;
 * "appearance" and "theme.id" are not put back, as each test writes both itself.
 */
#include "calendar/import/FantasticalImport.h"
#include "calendar/model/CalendarSets.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "calendar/weather/WeatherStore.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Theme.h"
#include "menubar/settings/Choice.h"
#include "menubar/settings/SettingsModel.h"
#include "menubar/settings/SettingsRoot.h"
#include "menubar/settings/SettingsTabButton.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::menubar;

// Renders the settings window offscreen on every tab at 760 by 900, light and dark, General in the
// midnight theme and with the fit-day and second-zone rows, and the open picker with its search and
// with colour dots. Each render is checked for what a person would see as broken: a control running
// past its card or over its label, a one-line text cut short, a tab title cut. With TESSEL_SHOT_DIR
// set the pictures stay in its "tst_SettingsScreens" folder to look at.
class tst_SettingsScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyTab_data();
    void everyTab();
    void generalVariants_data();
    void generalVariants();
    void weatherStates_data();
    void weatherStates();
    void openPicker_data();
    void openPicker();
    void appearanceVariants_data();
    void appearanceVariants();
    void calendarsVariants_data();
    void calendarsVariants();

private:
    // Measures the shown root and reports problems under the given name. A failed check returns
    // from this helper only: the test counts as failed, but its caller goes on and still saves the
    // picture.
    void checkLayout(SettingsRoot &root, const QString &name);
    // Held from initTestCase to cleanupTestCase, so all rows share one home and whatever they
    // store in it.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<test::ShotFolder> m_shots;
};

void tst_SettingsScreens::initTestCase()
{
    // The zone has to be in the environment before tzset() reads it. With zone and locale fixed,
    // dates and texts come out equally long on each machine, which the width checks depend on.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_home = std::make_unique<test::TempHome>();
    m_shots = std::make_unique<test::ShotFolder>(QStringLiteral("tst_SettingsScreens"));
    // A failure here makes Qt Test skip the test functions, so no page is measured without its
    // calendars. The path is asked for only after the temporary home exists.
    QVERIFY(test::VdirFixture::install(calendar::EventStore::mainRoot()));
    // Stays signed in for the whole run; no test in this class changes it.
    CalendarFeed::shared().setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
}

void tst_SettingsScreens::cleanupTestCase()
{
    m_home.reset();
}

void tst_SettingsScreens::checkLayout(SettingsRoot &root, const QString &name)
{
    // Delivers pending layout requests first. Without this the sizes read below could still be
    // those from before the layout.
    QApplication::processEvents();
    // Tab buttons are looked up from the root, whereas rows, labels and pickers below come from
    // the current page only.
    for (const SettingsTabButton *button : root.findChildren<SettingsTabButton *>()) {
        const QFont font = KitLabel::fontFor(*button, 11.5, QFont::DemiBold);
        // The title, measured in 11.5 demibold, must leave 8 pixels of the button free: a button
        // 80 wide takes a title of up to 72.
        QVERIFY2(QFontMetrics(font).horizontalAdvance(button->text()) <= button->width() - 8,
                 qPrintable(name + ": tab " + button->text()));
    }
    for (const Row *row : root.page()->findChildren<Row *>()) {
        // isVisibleTo asks whether the row would show if the root does, so rows the page has
        // hidden, which may have no proper geometry, are passed over.
        if (!row->isVisibleTo(&root)) continue;
        const QString where = name + ": " + row->labelWidget()->text();
        const QWidget *body = row->parentWidget();
        // Row and card are compared in the coordinates of the row's parent, since a row's own rect
        // starts at 0, 0 and would say nothing about where it lies.
        const QRect rowRect(row->mapTo(body, QPoint(0, 0)), row->size());
        QVERIFY2(body->rect().contains(rowRect), qPrintable(where + " runs past its card"));
        // A row may have no trailing control; then only its place in the card is checked.
        if (const QWidget *trailing = row->trailing()) {
            const QRect control(trailing->mapTo(row, QPoint(0, 0)), trailing->size());
            QVERIFY2(row->rect().contains(control), qPrintable(where + ": its control runs past the row"));
            const QRect label(row->labelWidget()->mapTo(row, QPoint(0, 0)), row->labelWidget()->size());
            // QRect::right() is the last pixel inside, left + width - 1. A label at 0 that is 100
            // wide ends at 99, so a control starting at 100 passes and one starting at 99 fails.
            QVERIFY2(label.right() < control.left(),
                     qPrintable(where + ": the label runs under the control"));
        }
    }
    for (const KitLabel *label : root.page()->findChildren<KitLabel *>()) {
        // Labels that wrap are left out, because text wider than they are goes on to the next line
        // and is not cut.
        if (!label->isVisibleTo(&root) || label->wordWrap()) continue;
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(name + ": cut short: " + label->text()));
    }
    for (const Choice *choice : root.page()->findChildren<Choice *>()) {
        if (!choice->isVisibleTo(&root)) continue;
        // Capsule insets, the chevrons and their gap, and a dot when there is one.
        const int room = Choice::buttonWidth - 12 - 12 - 14 - 6 - (choice->dotColor() ? 14 : 0);
        // The fixed parts take 12 + 12 + 14 + 6 = 44 pixels, or 58 with a dot, so the label gets
        // buttonWidth less that sum. Change the sum along with the button's own drawing.
        QVERIFY2(QFontMetrics(choice->font()).horizontalAdvance(choice->label()) <= room,
                 qPrintable(name + ": picker cut short: " + choice->label()));
    }
}

// Crosses both appearances with the full tab list, so a new tab is covered without a change here.
// Only the appearance is a column; the tab travels in the row's tag, as in "light General", and
// everyTab reads it back from there.
void tst_SettingsScreens::everyTab_data()
{
    QTest::addColumn<QString>("appearance");
    for (const char *appearance : {"light", "dark"})
        for (SettingsTab tab : SettingsTabs::all())
            QTest::addRow("%s %s", appearance, qPrintable(SettingsTabs::title(tab)))
                << QString::fromLatin1(appearance);
}

void tst_SettingsScreens::everyTab()
{
    QFETCH(QString, appearance);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    // Takes everything after the first space, so "dark General" gives "General" and a title with
    // spaces of its own would stay whole. The result is dereferenced at once, so fromTitle has to
    // know each title that SettingsTabs::title returns.
    const SettingsTab tab = *SettingsTabs::fromTitle(tag.section(' ', 1));
    // Both keys are written before the root exists, so that the page is built in this look from
    // the start.
    Defaults::standard().setValue(QStringLiteral("appearance"), appearance);
    Defaults::standard().setValue(QStringLiteral("theme.id"), QStringLiteral("classic"));
    SettingsModel model;
    model.setTab(tab);
    SettingsRoot root(model);
    root.resize(760, 900);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root, tessel::test::mustComeMs));
    QApplication::processEvents();
    checkLayout(root, tag);
    // Works on a copy, as replace() changes the string in place: "light General" is saved as
    // "light-General.png".
    QVERIFY(root.grab().save(m_shots->file(QString(tag).replace(' ', '-') + ".png")));
}

// The midnight rows vary only the theme and keep the grid settings plain; the classic rows turn on
// fit-day and name a second zone, each with a different zone.
void tst_SettingsScreens::generalVariants_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<bool>("fitDay");
    QTest::addColumn<QString>("zone");
    QTest::addRow("midnight-dark") << "midnight"
                                   << "dark" << false << "";
    QTest::addRow("midnight-light") << "midnight"
                                    << "light" << false << "";
    QTest::addRow("fit-day-second-zone-light") << "classic"
                                               << "light" << true << "Asia/Kolkata";
    QTest::addRow("fit-day-second-zone-dark") << "classic"
                                              << "dark" << true << "America/Los_Angeles";
}

void tst_SettingsScreens::generalVariants()
{
    QFETCH(QString, theme);
    QFETCH(QString, appearance);
    QFETCH(bool, fitDay);
    QFETCH(QString, zone);
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QStringLiteral("appearance"), appearance);
    defaults.setValue(QStringLiteral("theme.id"), theme);
    defaults.setValue(QStringLiteral("grid.fitDay"), fitDay);
    defaults.setValue(QStringLiteral("grid.secondZone"), zone);
    SettingsModel model;
    // No tab is set here: the test counts on a new model standing on General.
    SettingsRoot root(model);
    // Taller than the 900 used in everyTab, so that more of the page is inside the window, since a
    // grab holds only what is scrolled into view.
    root.resize(760, 1200);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root, tessel::test::mustComeMs));
    checkLayout(root, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(root.grab().save(m_shots->file(QStringLiteral("general-") + QTest::currentDataTag() + ".png")));
    // Later tests build General again, openPicker among them, and would otherwise inherit these
    // two settings.
    defaults.remove(QStringLiteral("grid.fitDay"));
    defaults.remove(QStringLiteral("grid.secondZone"));
}

// The tag also ends the picture's name, as in "weather-approximate-failed-light.png", so it must
// be unique and fit for a file name.
void tst_SettingsScreens::weatherStates_data()
{
    QTest::addColumn<QString>("appearance");
    QTest::addRow("approximate-failed-light") << "light";
    QTest::addRow("approximate-failed-dark") << "dark";
}

void tst_SettingsScreens::weatherStates()
{
    QFETCH(QString, appearance);
    Defaults::standard().setValue(QStringLiteral("appearance"), appearance);
    Defaults::standard().setValue(QStringLiteral("theme.id"), QStringLiteral("classic"));
    // The store is shared by the process, so it is brought into the failed state before the page
    // is built. Approximate place on, no city known and a long failure text give the label check a
    // demanding case.
    calendar::WeatherStore &store = calendar::WeatherStore::shared();
    store.setApproximate(true);
    store.setApproximateCity(std::nullopt);
    store.setState(calendar::WeatherStore::State::failed(
        QStringLiteral("Open-Meteo did not answer. It will try again next time the app opens.")));
    SettingsModel model;
    model.setTab(SettingsTab::weather);
    SettingsRoot root(model);
    root.resize(760, 900);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root, tessel::test::mustComeMs));
    checkLayout(root, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(root.grab().save(m_shots->file(QStringLiteral("weather-") + QTest::currentDataTag() + ".png")));
    // Puts the shared store back to a default state, so the failure text does not reach a page
    // built later.
    store.setApproximate(false);
    store.setState({});
}

void tst_SettingsScreens::appearanceVariants_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("appearance");
    QTest::addRow("classic-light") << "classic"
                                   << "light";
    QTest::addRow("classic-dark") << "classic"
                                  << "dark";
    QTest::addRow("graphite-dark") << "graphite"
                                   << "dark";
}

// The whole Appearance page, one-line clock with a format of no preset, so every row shows.
void tst_SettingsScreens::appearanceVariants()
{
    QFETCH(QString, theme);
    QFETCH(QString, appearance);
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QStringLiteral("appearance"), appearance);
    defaults.setValue(QStringLiteral("theme.id"), theme);
    // Set before the page is built, because the layout decides which rows the page shows.
    defaults.setValue(QStringLiteral("menubar.layout"), QStringLiteral("line"));
    SettingsModel model;
    model.setTab(SettingsTab::appearance);
    SettingsRoot root(model);
    // High enough to bring the long page into one picture; the label and row checks do not depend
    // on it, since they go by isVisibleTo and not by the scroll position.
    root.resize(760, 1500);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root, tessel::test::mustComeMs));
    checkLayout(root, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(
        root.grab().save(m_shots->file(QStringLiteral("appearance-") + QTest::currentDataTag() + ".png")));
    defaults.remove(QStringLiteral("menubar.layout"));
}

void tst_SettingsScreens::calendarsVariants_data()
{
    QTest::addColumn<QString>("appearance");
    QTest::addRow("full-light") << "light";
    QTest::addRow("full-dark") << "dark";
}

// The Calendars page with two accounts and a read-only calendar, lagging accounts, two sets and the
// other app's card with a subscription only it has.
void tst_SettingsScreens::calendarsVariants()
{
    QFETCH(QString, appearance);
    Defaults::standard().setValue(QStringLiteral("appearance"), appearance);
    Defaults::standard().setValue(QStringLiteral("theme.id"), QStringLiteral("classic"));
    // From here down to the merge, all that the page is to show is put in place before the model
    // and root are made. One set holds a single entry and the other three.
    calendar::CalendarSets::setSaved({{"A", "Focus", {"x"}}, {"B", "Team", {"x", "y", "z"}}});
    calendar::FantasticalImport::setSourceForTests(false,
                                                   calendar::FantasticalImport::Source{"seed.plist", {}});
    calendar::FantasticalImport::setSubscriptionsForTests({{"US Holidays", "webcal://example.com/h.ics"}});
    Defaults::standard().setValue(QLatin1String(calendar::FantasticalImport::reportKey),
                                  QStringLiteral("Imported 2 sets and 4 templates.\nWeek starts Monday."));
    calendar::CloudFill &fill = calendar::CloudFill::shared();
    // The fixture is followed by a merge whose result is dropped, so the merge is run for its
    // effect on the shared object. The same pair is repeated below to take the lagging accounts
    // away again.
    fill.setFixtureBehind(calendar::CloudFill::AccountList{{"ada@example.com", 12}, {"Work: Projects", 3}});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    (void)fill.merge({}, {}, {}, now, now.addDays(1), now);
    SettingsModel model;
    model.setTab(SettingsTab::calendars);
    SettingsRoot root(model);
    root.resize(760, 1900);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root, tessel::test::mustComeMs));
    checkLayout(root, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(root.grab().save(m_shots->file(QStringLiteral("calendars-") + QTest::currentDataTag() + ".png")));
    // Undoes the setup on the shared objects, with the fixture cleared before the merge that
    // follows it.
    fill.setFixtureBehind(std::nullopt);
    (void)fill.merge({}, {}, {}, now, now.addDays(1), now);
    calendar::CalendarSets::setSaved({});
    calendar::FantasticalImport::setSourceForTests(false, std::nullopt);
    calendar::FantasticalImport::setSubscriptionsForTests({});
    Defaults::standard().remove(QLatin1String(calendar::FantasticalImport::reportKey));
}

// The first column is the row's label, letter for letter, since openPicker finds its row by that
// text. Each picker has either a search field or dots, so each row also checks that the other one
// is absent.
void tst_SettingsScreens::openPicker_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("appearance");
    QTest::addColumn<bool>("search");
    QTest::addColumn<bool>("dots");
    QTest::addRow("zones-search-light") << "Second time zone"
                                        << "light" << true << false;
    QTest::addRow("zones-search-dark") << "Second time zone"
                                       << "dark" << true << false;
    QTest::addRow("calendars-dots-light") << "Default calendar"
                                          << "light" << false << true;
    QTest::addRow("calendars-dots-dark") << "Default calendar"
                                         << "dark" << false << true;
}

void tst_SettingsScreens::openPicker()
{
    QFETCH(QString, row);
    QFETCH(QString, appearance);
    QFETCH(bool, search);
    QFETCH(bool, dots);
    Defaults::standard().setValue(QStringLiteral("appearance"), appearance);
    Defaults::standard().setValue(QStringLiteral("theme.id"), QStringLiteral("classic"));
    SettingsModel model;
    SettingsRoot root(model);
    root.resize(760, 900);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root, tessel::test::mustComeMs));
    QApplication::processEvents();
    Choice *choice = nullptr;
    // The loop runs to the end, so the last row with this label decides. If no row matches, or its
    // trailing control is no Choice, the pointer stays or becomes null and the check below stops
    // the test.
    for (Row *r : root.page()->findChildren<Row *>())
        if (r->labelWidget()->text() == row) choice = qobject_cast<Choice *>(r->trailing());
    QVERIFY(choice);
    QTest::mouseClick(choice, Qt::LeftButton);
    // Checked with no wait in between: the click itself has to open the popover.
    QVERIFY(choice->isOpen());
    // The popover takes its picker's scheme and font design.
    QCOMPARE(Theme::ownScheme(*choice->popover()), std::optional<bool>(appearance == QLatin1String("dark")));
    QCOMPARE(choice->popover()->font().family(), root.font().family());
    ChoiceList *list = choice->list();
    // The list returns a null pointer when it has no search field, so presence is compared with
    // the expected value in both directions.
    QCOMPARE(list->searchField() != nullptr, search);
    // One option with a dot is enough for true, while an expected false demands that no option has
    // one.
    bool anyDot = false;
    for (const ChoiceOption &option : list->options())
        anyDot = anyDot || list->dotText(option.value).has_value();
    QCOMPARE(anyDot, dots);
    // The picture and the height checks below are taken after this typing, so the popover has to
    // fit the list as it stands then.
    if (search) QTest::keyClicks(list->searchField(), QStringLiteral("a"));
    QApplication::processEvents();
    QVERIFY(choice->popover()->grab().save(
        m_shots->file(QStringLiteral("picker-") + QTest::currentDataTag() + ".png")));
    // The popover hugs its list: the rows' area is exactly as tall as the rows, the search field keeps
    // its own height, and nothing but the list's inset lies under the last row.
    const QWidget *viewport = list->rows()->parentWidget();
    // A taller viewport would leave a gap under the rows, and a shorter one would cut them.
    QCOMPARE(viewport->height(), list->rows()->sizeHint().height());
    if (search)
        QCOMPARE(list->searchField()->parentWidget()->height(),
                 list->searchField()->parentWidget()->sizeHint().height());
    // The point lies just below the viewport's last pixel. In a popover 200 high whose viewport
    // ends at 191, 200 - 191 leaves the 9 pixels expected below.
    const QPoint bottom = viewport->mapTo(choice->popover(), QPoint(0, viewport->height()));
    QCOMPARE(choice->popover()->height() - bottom.y(), 8 + 1); // the list's inset and the border
    // Closes the popover while its picker and root still exist; both go when the function returns.
    choice->setOpen(false);
}

// Supplies main() with a QApplication. The moc file is included because a class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_MAIN(tst_SettingsScreens)
#include "tst_SettingsScreens.moc"
