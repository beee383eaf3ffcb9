/*
 * Checks the General page in two layers: the static text functions are called directly from
 * tables, and the page is built over stored defaults and read back through its rows. A page test
 * stores what it needs, calls page(), then finds rows by their label text with row() and choice().
 * Writing a default can replace rows, so these helpers run pending events and search again on each
 * call; pointers from before a write should not be relied on.
 */
#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/store/EventStore.h"
#include "menubar/kit/Card.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/Choice.h"
#include "menubar/settings/GeneralSettings.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::menubar;
namespace Prefs = tessel::calendar::TesselCalendarPrefs;

// The General page: its label functions as tables, and the page itself over real defaults and a vdir
// of calendars: what each row offers and shows, the rows that follow the keys, and that a pick only
// writes its key.
class tst_GeneralSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void minutes_data();
    void minutes();
    void hour_data();
    void hour();
    void zoneName_data();
    void zoneName();
    void zoneDetail_data();
    void zoneDetail();
    void zones_data();
    void zones();
    void systemFirstDay_data();
    void systemFirstDay();
    void automaticWeekStartNamesTheLocalesDay();
    void dayEnds_data();
    void dayEnds();
    void fitDaySwapsRowsAndKeepsHours();
    void secondZoneHidesRightHoursAndKeepsIt();
    void quickEntryDetail_data();
    void quickEntryDetail();
    void defaultCalendarOffersWritableOnes();
    void readOnlyDefaultStillShowsItsAccount();
    void pickWritesOnlyItsKey();
    void loginUnknownIsFaded();
    void keyboardStaysOnThePickerAfterAPick();

private:
    GeneralSettings *page();
    Row *row(const QString &label) const;
    Choice *choice(const QString &label) const;
    QStringList labels() const;
    static QStringList optionLabels(const Choice *choice);
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<GeneralSettings> m_page;
};

// tzset() makes the C library read the new TZ; without it the process could stay in the machine's
// own zone, and results that depend on local time would differ between machines.
void tst_GeneralSettings::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

// The week start label depends on the default locale, so English (United States) is set before
// each test; a test that needs another sets it in its own body, before page().
void tst_GeneralSettings::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_state = AppState::makeForTesting();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The page is built from *m_state, so it is destroyed first and the home last. The default locale
// is global to the process and some tests change it, so it goes back to C here.
void tst_GeneralSettings::cleanup()
{
    m_page.reset();
    m_state.reset();
    m_home.reset();
    QLocale::setDefault(QLocale::c());
}

// Replaces any earlier page and keeps ownership in m_page; the returned pointer lives until
// cleanup() or the next call. row(), choice() and labels() look in m_page, so page() has to come
// before them.
GeneralSettings *tst_GeneralSettings::page()
{
    m_page = std::make_unique<GeneralSettings>(*m_state);
    m_page->resize(576, 1200);
    m_page->show();
    return m_page.get();
}

// Finds a visible row by its exact label, or gives null, which the tests use to show that a row is
// gone. A row that exists but is hidden counts as gone.
Row *tst_GeneralSettings::row(const QString &label) const
{
    QCoreApplication::sendPostedEvents(); // a scheduled rebuild
    QApplication::processEvents();
    for (Row *r : m_page->findChildren<Row *>())
        if (r->isVisibleTo(m_page.get()) && r->labelWidget()->text() == label) return r;
    return nullptr;
}

// Null both when the row is not there and when its trailing widget is something other than a
// picker, such as a switch.
Choice *tst_GeneralSettings::choice(const QString &label) const
{
    Row *r = row(label);
    return r ? qobject_cast<Choice *>(r->trailing()) : nullptr;
}

QStringList tst_GeneralSettings::labels() const
{
    QApplication::processEvents();
    QStringList out;
    for (Row *r : m_page->findChildren<Row *>())
        if (r->isVisibleTo(m_page.get())) out.append(r->labelWidget()->text());
    return out;
}

QStringList tst_GeneralSettings::optionLabels(const Choice *choice)
{
    QStringList out;
    for (const ChoiceOption &option : choice->options())
        out.append(option.label);
    return out;
}

// Whole hours drop the minutes part and one hour is singular: 90 is 1 hour with 30 left over, 120
// is 2 hours with nothing left, so no "0 minutes" appears.
void tst_GeneralSettings::minutes_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<QString>("label");
    QTest::addRow("15") << 15 << "15 minutes";
    QTest::addRow("45") << 45 << "45 minutes";
    QTest::addRow("60") << 60 << "1 hour";
    QTest::addRow("90") << 90 << "1 hour 30 minutes";
    QTest::addRow("120") << 120 << "2 hours";
    QTest::addRow("150") << 150 << "2 hours 30 minutes";
}

void tst_GeneralSettings::minutes()
{
    QFETCH(int, m);
    QFETCH(QString, label);
    QCOMPARE(GeneralSettings::minutes(m), label);
}

// 0 and 12 are the two hours the 12-hour clock makes easy to misread, so they carry a word. From
// 13 on, 12 is taken off: 23 gives 11 PM.
void tst_GeneralSettings::hour_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<QString>("label");
    QTest::addRow("midnight") << 0 << "12 AM (midnight)";
    QTest::addRow("9") << 9 << "9 AM";
    QTest::addRow("11") << 11 << "11 AM";
    QTest::addRow("noon") << 12 << "12 PM (noon)";
    QTest::addRow("13") << 13 << "1 PM";
    QTest::addRow("23") << 23 << "11 PM";
}

void tst_GeneralSettings::hour()
{
    QFETCH(int, h);
    QFETCH(QString, label);
    // The labels ignore the locale's clock.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(GeneralSettings::hour(h), label);
}

// The name is the last piece between slashes that is not empty, with underscores as blanks:
// "Europe//Berlin/" splits into Europe and Berlin. "//" has no such piece, so the id itself is
// returned rather than an empty label.
void tst_GeneralSettings::zoneName_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addRow("New York") << "America/New_York"
                              << "New York";
    QTest::addRow("Los Angeles") << "America/Los_Angeles"
                                 << "Los Angeles";
    QTest::addRow("three pieces") << "America/Argentina/Buenos_Aires"
                                  << "Buenos Aires";
    QTest::addRow("no slash keeps its text") << "UTC"
                                             << "UTC";
    QTest::addRow("no slash, underscores") << "Solar_Time"
                                           << "Solar Time";
    QTest::addRow("empty pieces dropped") << "Europe//Berlin/"
                                          << "Berlin";
    QTest::addRow("only slashes") << "//"
                                  << "//";
}

void tst_GeneralSettings::zoneName()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QCOMPARE(GeneralSettings::zoneName(id), name);
}

// Minutes are cut off towards zero, not rounded down. Kolkata at +5:30 gives 5 and St_Johns at
// -3:30 gives -3, where rounding down would give -4.
void tst_GeneralSettings::zoneDetail_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("ending");
    QTest::addRow("India drops its half hour") << "Asia/Kolkata"
                                               << " \u00B7 GMT+5";
    QTest::addRow("one hour east") << "Europe/Paris"
                                   << " \u00B7 GMT+1";
    QTest::addRow("on GMT") << "Europe/London"
                            << " \u00B7 GMT+0";
    QTest::addRow("four hours west") << "America/Santo_Domingo"
                                     << " \u00B7 GMT-4";
    QTest::addRow("half an hour short of four west") << "America/St_Johns"
                                                     << " \u00B7 GMT-3";
    QTest::addRow("one hour west") << "Atlantic/Cape_Verde"
                                   << " \u00B7 GMT-1";
    QTest::addRow("an unknown id comes back") << "Mars/Olympus_Mons"
                                              << "Mars/Olympus_Mons";
}

void tst_GeneralSettings::zoneDetail()
{
    QFETCH(QString, id);
    QFETCH(QString, ending);
    // A fixed January instant keeps summer time out of it; in July Paris would be GMT+2 and London
    // GMT+1.
    const QDateTime winter(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
    const QString detail = GeneralSettings::zoneDetail(id, winter);
    QVERIFY2(detail.endsWith(ending), qPrintable(detail));
    // The detail of a valid zone has exactly one separator, so two parts. An id Qt does not know
    // must come back unaltered, with nothing appended.
    if (QTimeZone(id.toUtf8()).isValid())
        QCOMPARE(detail.count(QStringLiteral(" \u00B7 ")), 1);
    else
        QCOMPARE(detail, id);
}

// 13 is None plus twelve common zones. A stored zone outside them is put right after None, giving
// 14, so the current choice has a row of its own; Asia/Tokyo is already among them and the count
// stays 13.
void tst_GeneralSettings::zones_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("firstIds");
    QTest::addColumn<int>("count");
    QTest::addRow("none stored") << "" << QStringList{"", "America/New_York"} << 13;
    QTest::addRow("Berlin goes first after None")
        << "Europe/Berlin" << QStringList{"", "Europe/Berlin", "America/New_York"} << 14;
    QTest::addRow("a common zone is not repeated")
        << "Asia/Tokyo" << QStringList{"", "America/New_York"} << 13;
}

void tst_GeneralSettings::zones()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, firstIds);
    QFETCH(int, count);
    const QList<ChoiceOption> options = GeneralSettings::zones(stored);
    // The size is checked first because a failed QCOMPARE returns from the test, which keeps the
    // indexing below within the list.
    QCOMPARE(options.size(), qsizetype(count));
    QCOMPARE(options.first().label, QStringLiteral("None"));
    for (int i = 0; i < firstIds.size(); ++i)
        QCOMPARE(options[i].value.toString(), firstIds[i]);
    if (stored == "Europe/Berlin") QCOMPARE(options[1].label, QStringLiteral("Berlin"));
    QCOMPARE(options.last().value.toString(), QStringLiteral("Australia/Sydney"));
}

// Germany expects "Montag": the name is in the locale's own language, not in that of the page.
void tst_GeneralSettings::systemFirstDay_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("name");
    QTest::addRow("United States") << QLocale(QLocale::English, QLocale::UnitedStates) << "Sunday";
    QTest::addRow("Britain") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "Monday";
    QTest::addRow("Germany, in German") << QLocale(QLocale::German, QLocale::Germany) << "Montag";
}

void tst_GeneralSettings::systemFirstDay()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, name);
    QCOMPARE(GeneralSettings::systemFirstDay(locale), name);
}

// The locale has to be set before page(), which builds the label with the day's name. No week
// start is stored, so the picker sits on Automatic.
void tst_GeneralSettings::automaticWeekStartNamesTheLocalesDay()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    page();
    Choice *weekStart = choice("Start week on");
    QVERIFY(weekStart);
    QCOMPARE(optionLabels(weekStart), (QStringList{"Automatic (Monday)", "Sunday", "Monday", "Saturday"}));
    QCOMPARE(weekStart->label(), QStringLiteral("Automatic (Monday)"));
}

// The end options run from start + 1 to 24, with the start first held to 0 to 23. A start of 20
// offers 21 to 24; a stored end of 9 is too early, so 21, "9 PM", is shown. A start of 30 counts
// as 23 and leaves only 24. A start of -3 counts as 0; its empty option list here means that
// dayEnds() checks for 24 options instead.
void tst_GeneralSettings::dayEnds_data()
{
    QTest::addColumn<int>("starts");
    QTest::addColumn<int>("ends");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("shown");
    QTest::addRow("a start at 23 offers midnight only")
        << 23 << 18 << QStringList{"12 AM (midnight)"} << "12 AM (midnight)";
    QTest::addRow("an end before the start shows start + 1")
        << 20 << 9 << QStringList{"9 PM", "10 PM", "11 PM", "12 AM (midnight)"} << "9 PM";
    QTest::addRow("an end at the start shows start + 1")
        << 21 << 21 << QStringList{"10 PM", "11 PM", "12 AM (midnight)"} << "10 PM";
    QTest::addRow("a stored start past the day is drawn as 23")
        << 30 << 18 << QStringList{"12 AM (midnight)"} << "12 AM (midnight)";
    QTest::addRow("a stored start before the day is drawn as 0") << -3 << 2 << QStringList{} << "2 AM";
}

void tst_GeneralSettings::dayEnds()
{
    QFETCH(int, starts);
    QFETCH(int, ends);
    QFETCH(QStringList, options);
    QFETCH(QString, shown);
    Defaults &defaults = Defaults::standard();
    defaults.setValue(Prefs::dayStarts, starts);
    defaults.setValue(Prefs::dayEnds, ends);
    // The "Day ends at" row is on the page only while fitDay is on.
    defaults.setValue(Prefs::fitDay, true);
    page();
    Choice *end = choice("Day ends at");
    QVERIFY(end);
    if (!options.isEmpty())
        QCOMPARE(optionLabels(end), options);
    else
        QCOMPARE(end->options().size(), qsizetype(24)); // 1 AM ... midnight
    QCOMPARE(end->label(), shown);
    // Drawing never rewrites a stored value.
    QCOMPARE(defaults.intOr(Prefs::dayStarts, 0), qint64(starts));
    // The table has no start or end of 0, so the fallback 0 cannot hide a removed key.
    QCOMPARE(defaults.intOr(Prefs::dayEnds, 0), qint64(ends));
    // The start row passes its stored value on: outside the day it reads "Choose".
    QCOMPARE(choice("Day starts at")->label(),
             starts >= 0 && starts < 24 ? GeneralSettings::hour(starts) : QStringLiteral("Choose"));
}

// Turning the switch swaps one row for the other, but 14 stays stored while its row is hidden, so
// turning it off brings back "14 hours". No end hour is stored, so that row shows the default 18.
void tst_GeneralSettings::fitDaySwapsRowsAndKeepsHours()
{
    Defaults &defaults = Defaults::standard();
    defaults.setValue(Prefs::hoursToShow, 14);
    page();
    QVERIFY(row("Hours shown at a time"));
    QVERIFY(!row("Day ends at"));
    QCOMPARE(choice("Hours shown at a time")->label(), QStringLiteral("14 hours"));
    auto *fit = qobject_cast<GoldSwitch *>(row("Fit my working day in the window")->trailing());
    QVERIFY(fit && !fit->isChecked());
    fit->click();
    QCOMPARE(defaults.boolValue(Prefs::fitDay), std::optional(true));
    QVERIFY(row("Day ends at"));
    QVERIFY(!row("Hours shown at a time"));
    QCOMPARE(choice("Day ends at")->label(), QStringLiteral("6 PM")); // 18 by default
    QCOMPARE(defaults.intOr(Prefs::hoursToShow, 0), qint64(14));
    qobject_cast<GoldSwitch *>(row("Fit my working day in the window")->trailing())->click();
    QCOMPARE(choice("Hours shown at a time")->label(), QStringLiteral("14 hours"));
}

// The stored false has to survive while a second zone hides its row. Writing an empty string means
// no second zone, so the row returns, still off.
void tst_GeneralSettings::secondZoneHidesRightHoursAndKeepsIt()
{
    Defaults &defaults = Defaults::standard();
    defaults.setValue(Prefs::rightHours, false);
    page();
    QCOMPARE(row("Second time zone")->detailWidget()->text(),
             QStringLiteral("Its hours take the right edge instead."));
    QVERIFY(row("Hours on the right edge"));
    QVERIFY(!qobject_cast<GoldSwitch *>(row("Hours on the right edge")->trailing())->isChecked());
    defaults.setValue(Prefs::secondZone, QStringLiteral("Asia/Kolkata"));
    QVERIFY(!row("Hours on the right edge"));
    QCOMPARE(row("Second time zone")->detailWidget()->text(), GeneralSettings::zoneDetail("Asia/Kolkata"));
    QCOMPARE(choice("Second time zone")->label(), QStringLiteral("Kolkata"));
    QCOMPARE(defaults.boolValue(Prefs::rightHours), std::optional(false));
    defaults.setValue(Prefs::secondZone, QString());
    QVERIFY(row("Hours on the right edge"));
    QVERIFY(!qobject_cast<GoldSwitch *>(row("Hours on the right edge")->trailing())->isChecked());
    QCOMPARE(labels().last(), QStringLiteral("Open at login"));
}

// An empty hotkey leaves the key unset, which gives Ctrl+Alt+Space. "off" wins over the status.
// Otherwise the start of the status decides: "taken" asks for another shortcut, while
// "unavailable" has its reason after the colon copied into the detail and takes the picker away.
// "not taken" only contains the word, so it must read as ready.
void tst_GeneralSettings::quickEntryDetail_data()
{
    QTest::addColumn<QString>("hotkey");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("note"); // the "New events" card's note
    const QString anyApp =
        "Ctrl+N opens quick entry in the window, and the Quick entry shortcut opens it over "
        "any app. Each template adds to its own calendar.";
    QTest::addRow("off, whatever the status") << "off"
                                              << "taken (10): another app holds this shortcut"
                                              << "Off. Ctrl+N in the window still opens quick entry."
                                              << "Off" << anyApp;
    QTest::addRow("taken") << "opt-cmd-n"
                           << "taken (10): another app holds this shortcut"
                           << "Another app already uses this shortcut. Pick another, or change it there."
                           << "Ctrl+Alt+N" << anyApp;
    QTest::addRow("ready") << ""
                           << "ready"
                           << "Type an event in your own words from any app; Return adds it."
                           << "Ctrl+Alt+Space" << anyApp;
    QTest::addRow("no global shortcuts in this session")
        << ""
        << "unavailable: global shortcuts need an X11 session"
        << "Not available in this session: global shortcuts need an X11 session. Ctrl+N in the window "
           "still opens quick entry."
        << "" // no picker, so no key
        << "Ctrl+N opens quick entry in the window. Each template adds to its own calendar.";
    QTest::addRow("a status that merely mentions taken")
        << "ctrl-opt-cmd-space"
        << "not taken"
        << "Type an event in your own words from any app; Return adds it."
        << "Ctrl+Alt+Shift+Space" << anyApp;
}

void tst_GeneralSettings::quickEntryDetail()
{
    QFETCH(QString, hotkey);
    QFETCH(QString, status);
    QFETCH(QString, detail);
    QFETCH(QString, label);
    QFETCH(QString, note);
    if (!hotkey.isEmpty()) Defaults::standard().setValue(QStringLiteral("quickEntry.hotkey"), hotkey);
    page();
    // The status arrives after the page is drawn, as the registration writes it.
    Defaults::standard().setValue(QStringLiteral("quickEntry.status"), status);
    // Looked up only after the status write, because row() delivers the update that write causes;
    // an earlier pointer could show the old detail.
    Row *quick = row("Quick entry from any app");
    QCOMPARE(quick->detailWidget()->text(), detail);
    Card *card = nullptr;
    // Climbs from the row to the nearest card around it, which holds the note to compare.
    for (QWidget *w = quick; w && !card; w = w->parentWidget())
        card = qobject_cast<Card *>(w);
    QVERIFY(card);
    QCOMPARE(card->noteLabel()->text(), note);
    if (label.isEmpty()) {
        QCOMPARE(quick->trailing(), nullptr);
        return;
    }
    QCOMPARE(choice("Quick entry from any app")->label(), label);
    QCOMPARE(optionLabels(choice("Quick entry from any app")),
             (QStringList{"Ctrl+Alt+Space", "Ctrl+Alt+Shift+Space", "Ctrl+Alt+N", "Off"}));
}

void tst_GeneralSettings::defaultCalendarOffersWritableOnes()
{
    // The calendars must be installed before page() reads them and before automaticCalendar() is
    // dereferenced below.
    QVERIFY(test::VdirFixture::install(calendar::EventStore::mainRoot()));
    page();
    const Choice *calendars = choice("Default calendar");
    QVERIFY(calendars);
    const QString automatic = *Prefs::automaticCalendar();
    QCOMPARE(optionLabels(calendars).first(), "Automatic (" + automatic + ")");
    QStringList ids;
    for (const Prefs::Cal &cal : Prefs::calendars())
        if (cal.writable) ids.append(cal.id);
    QStringList offered;
    for (const ChoiceOption &option : calendars->options().mid(1))
        offered.append(option.value.toString());
    QCOMPARE(offered, ids);
    // Two empty lists would compare equal, so this makes sure that something was offered.
    QVERIFY(!offered.isEmpty());
    QCOMPARE(calendars->dotColor(), std::nullopt); // Automatic has no dot
    QCOMPARE(row("Default calendar")->detailWidget(), nullptr);
}

// A default that cannot be written to is not offered, so the picker reads "Choose", as it does for
// other values outside its options. The detail still looks the calendar up and names its account.
void tst_GeneralSettings::readOnlyDefaultStillShowsItsAccount()
{
    QVERIFY(test::VdirFixture::install(calendar::EventStore::mainRoot()));
    QString readOnly;
    for (const Prefs::Cal &cal : Prefs::calendars())
        if (!cal.writable) readOnly = cal.id;
    QVERIFY(!readOnly.isEmpty());
    Defaults::standard().setValue(Prefs::defaultCalendar, readOnly);
    page();
    const Choice *calendars = choice("Default calendar");
    for (const ChoiceOption &option : calendars->options())
        QVERIFY(option.value.toString() != readOnly);
    QCOMPARE(calendars->label(), QStringLiteral("Choose"));
    QCOMPARE(row("Default calendar")->detailWidget()->text(), QStringLiteral("shared"));
}

// With nothing stored the cursor starts on row 3, 1 hour; one Down and Return pick row 4, which is
// 90 minutes. The keys are listed after the page is built and again after the pick, and the
// difference must be that one key, so a pick that also stored some other setting would fail.
void tst_GeneralSettings::pickWritesOnlyItsKey()
{
    page();
    const QStringList before = Defaults::standard().keys();
    Choice *duration = choice("Default event duration");
    QTest::mouseClick(duration, Qt::LeftButton);
    ChoiceList *list = duration->list();
    QCOMPARE(list->cursor(), 3); // 1 hour
    QTest::keyClick(list->focusTarget(), Qt::Key_Down);
    QTest::keyClick(list->focusTarget(), Qt::Key_Return);
    QCOMPARE(Defaults::standard().intValue(Prefs::defaultMinutes), std::optional<qint64>(90));
    QStringList added = Defaults::standard().keys();
    for (const QString &key : before)
        added.removeAll(key);
    QCOMPARE(added, QStringList{Prefs::defaultMinutes});
    QCOMPARE(choice("Default event duration")->label(), QStringLiteral("1 hour 30 minutes"));
}

// Unknown is not the same as off: the switch is disabled and faded, and the detail says what to
// do. The row has no divider, as nothing follows it.
void tst_GeneralSettings::loginUnknownIsFaded()
{
    page(); // a build folder is no installed copy: the state cannot be read
    QVERIFY(!m_state->loginKnown());
    Row *login = row("Open at login");
    QCOMPARE(login->detailWidget()->text(),
             QStringLiteral("Run Tessel Calendar from its installed copy to turn this on."));
    QVERIFY(!login->trailing()->isEnabled());
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(login->trailing()->graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->opacity(), 0.45);
    QVERIFY(!login->hasDivider());
}

// The pick writes the key, the write rebuilds the row, and the picker that had the keyboard is
// replaced. The new picker must take the focus over, or a keyboard user would lose their place on
// the page.
void tst_GeneralSettings::keyboardStaysOnThePickerAfterAPick()
{
    page();
    m_page->activateWindow();
    // Keyboard focus goes to a widget only in an active window, so the test waits for that before
    // setFocus().
    QVERIFY(QTest::qWaitForWindowActive(m_page.get(), tessel::test::mustComeMs));
    Choice *start = choice("Start week on");
    start->setFocus();
    QTest::keyClick(start, Qt::Key_Space);
    QVERIFY(start->isOpen());
    QTest::keyClick(start->list()->focusTarget(), Qt::Key_End);
    QTest::keyClick(start->list()->focusTarget(), Qt::Key_Return);
    // Saturday is stored as 7, not as Qt::Saturday, which is 6.
    QCOMPARE(Defaults::standard().intValue(Prefs::weekStart), std::optional<qint64>(7));
    // From here on start is only compared as an address; the widget it pointed to may be gone.
    QTRY_VERIFY(choice("Start week on") != start); // rebuilt
    // The window's keyboard goes back to the new picker (offscreen, the window waits to be active again).
    QTRY_COMPARE(m_page->focusWidget(), static_cast<QWidget *>(choice("Start week on")));
    QCOMPARE(choice("Start week on")->label(), QStringLiteral("Saturday"));
}

QTEST_MAIN(tst_GeneralSettings)
#include "tst_GeneralSettings.moc"
