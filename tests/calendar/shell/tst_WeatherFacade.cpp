/*
 * Checks the functions in TesselCalendarPrefs that turn the shared WeatherStore and the stored
 * defaults into texts and switches, and those that start loading the calendar store. Tests put the
 * store into a state, call the function and compare the text or the state that results. The stores
 * outlive a single test, so init() puts the weather state back before each run and the calendar
 * tests depend on their order. The clock is fixed at 16:00 on 5 March 2026, and delayed work runs
 * on a timeline moved by hand.
 */
#include "calendar/shell/ShellDelay.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/EventStore.h"
#include "calendar/weather/WeatherStore.h"
#include "menubar/panel/PanelDayHeader.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QFile>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
namespace Prefs = tessel::calendar::TesselCalendarPrefs;
using Phase = WeatherStore::Phase;

namespace {
// Seconds since 2001-01-01 UTC of a Berlin wall time on 5 March 2026.
double weatherAt(int hour, int minute)
{
    const QDateTime at(QDate(2026, 3, 5), QTime(hour, minute), QTimeZone("Europe/Berlin"));
    // secsTo compares the two as points in time, so the zones may differ. Berlin is an hour ahead
    // of UTC on that day: weatherAt(0, 0) stands for 23:00 UTC on 4 March.
    return double(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).secsTo(at));
}

WeatherForecast weatherForecast(double fetched)
{
    WeatherForecast forecast;
    forecast.fetched = fetched;
    // The fractions make rounding visible in the texts: 21.4 shows as 21°, 24.2 as 24° and 14.6 as
    // 15°. The current symbol differs from both days' symbols, so a test can tell which one was
    // used.
    forecast.temp = 21.4;
    forecast.symbol = QStringLiteral("cloud.sun");
    forecast.condition = QStringLiteral("Partly Cloudy");
    WeatherDay today;
    today.day = weatherAt(0, 0);
    today.high = 24.2;
    today.low = 14.6;
    today.symbol = QStringLiteral("sun.max");
    WeatherDay tomorrow = today;
    tomorrow.day = weatherAt(0, 0) + 86400;
    tomorrow.high = 20;
    tomorrow.low = 10;
    tomorrow.symbol = QStringLiteral("cloud");
    forecast.days = {today, tomorrow};
    return forecast;
}
} // namespace

class tst_WeatherFacade : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        // The C library reads the changed TZ on this call, so its local time is Berlin too, in
        // step with the clock set below.
        tzset();
        Clock::setForTests(
            [] { return QDateTime(QDate(2026, 3, 5), QTime(16, 0), QTimeZone("Europe/Berlin")); });
    }
    void init()
    {
        WeatherStore &store = WeatherStore::shared();
        // QTest calls init() before each test and each data row, so a forecast or city left by one
        // row cannot reach the next.
        store.setState({});
        store.setForecast(std::nullopt);
        store.setApproximate(false);
        store.setApproximateCity(std::nullopt);
        // updatedText() switches the default locale to de_DE for some rows; the other tests expect
        // English texts such as "3pm".
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    }
    void line_data();
    void line();
    void updatedText_data();
    void updatedText();
    void today_data();
    void today();
    void panelDayHeaderShowsToday();
    void actionsReachTheStore();
    void judgedOnceStoreThenReloads();
    void nothingJudgedWithoutAccess();
};

void tst_WeatherFacade::line_data()
{
    // The phase travels as an int, so the enum needs no metatype of its own, and is cast back
    // where it is used.
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("forecast");
    QTest::addColumn<bool>("approximate");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("shown");
    // The phase alone does not settle the text: with phase off, a switch that is on reads "Getting
    // ready." and one that is off reads "Off."
    QTest::addRow("off but on") << int(Phase::off) << "" << true << false << false << ""
                                << "Getting ready.";
    QTest::addRow("off") << int(Phase::off) << "" << false << false << false << ""
                         << "Off.";
    QTest::addRow("needs permission") << int(Phase::needsPermission) << "" << true << false << false << ""
                                      << "Waiting for this computer to allow location for Tessel Calendar.";
    QTest::addRow("denied")
        << int(Phase::denied) << "" << true << false << false << ""
        << "Location is off for Tessel Calendar. Turn it on in your desktop's privacy settings.";
    QTest::addRow("loading") << int(Phase::loading) << "" << true << false << false << ""
                             << "Loading the forecast.";
    QTest::addRow("ready, nothing yet") << int(Phase::ready) << "" << true << false << false << ""
                                        << "Ready.";
    // The store's own message is shown unchanged here; the rows for other phases leave it empty.
    QTest::addRow("failed verbatim") << int(Phase::failed) << "The service said no." << true << false << false
                                     << ""
                                     << "The service said no.";
    // With a forecast the line gives the conditions and the time of fetching, where the ready row
    // without one just says "Ready." An exact place is not named; the approximate rows below name
    // the city, or "your area" when there is none.
    QTest::addRow("exact place") << int(Phase::ready) << "" << true << true << false << ""
                                 << "21° and partly cloudy now. Updated 3pm.";
    QTest::addRow("approximate city") << int(Phase::ready) << "" << true << true << true << "Leipzig"
                                      << "21° and partly cloudy in Leipzig now. Updated 3pm.";
    QTest::addRow("approximate, no city") << int(Phase::ready) << "" << true << true << true << ""
                                          << "21° and partly cloudy in your area now. Updated 3pm.";
}

void tst_WeatherFacade::line()
{
    QFETCH(int, phase);
    QFETCH(QString, message);
    QFETCH(bool, on);
    QFETCH(bool, forecast);
    QFETCH(bool, approximate);
    QFETCH(QString, city);
    QFETCH(QString, shown);
    test::TempHome home;
    Defaults::standard().setValue(QStringLiteral("weather.unit"), QStringLiteral("c"));
    WeatherStore &store = WeatherStore::shared();
    // The switch is set before the state, so whatever enabling does to the phase, the row's own
    // phase is the one in force when the line is read.
    store.setEnabled(on);
    store.setState({Phase(phase), message});
    if (forecast) store.setForecast(weatherForecast(weatherAt(15, 0)));
    store.setApproximate(approximate);
    if (!city.isEmpty()) store.setApproximateCity(city);
    QCOMPARE(Prefs::weatherLine(), shown);
    QCOMPARE(Prefs::weatherDenied(), Phase(phase) == Phase::denied);
    QCOMPARE(Prefs::weatherOn(), on);
}

void tst_WeatherFacade::updatedText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("shown");
    // On the full hour the minutes are dropped, in the 24-hour form as well, where 15:00 becomes
    // just "15".
    QTest::addRow("full hour") << "en_US" << 15 << 0 << "3pm";
    QTest::addRow("with minutes") << "en_US" << 15 << 20 << "3:20pm";
    QTest::addRow("morning") << "en_US" << 9 << 5 << "9:05am";
    QTest::addRow("24-hour full hour") << "de_DE" << 15 << 0 << "15";
    QTest::addRow("24-hour with minutes") << "de_DE" << 15 << 20 << "15:20";
}

void tst_WeatherFacade::updatedText()
{
    QFETCH(QString, locale);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale(locale));
    const QDateTime fetched(QDate(2026, 3, 5), QTime(hour, minute), QTimeZone("Europe/Berlin"));
    QCOMPARE(Prefs::updatedText(fetched), shown);
}

void tst_WeatherFacade::today_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("forecast");
    QTest::addColumn<bool>("todayInDays");
    QTest::addColumn<QString>("text");
    QTest::addRow("with today") << true << true << true << "21° · H 24° L 15°";
    // Without an entry for today the high and low are left out; tomorrow's 20 and 10 must not be
    // shown in their place.
    QTest::addRow("today missing") << true << true << false << "21°";
    QTest::addRow("off") << false << true << true << "";
    QTest::addRow("no forecast") << true << false << true << "";
}

void tst_WeatherFacade::today()
{
    QFETCH(bool, on);
    QFETCH(bool, forecast);
    QFETCH(bool, todayInDays);
    QFETCH(QString, text);
    test::TempHome home;
    Defaults::standard().setValue(QStringLiteral("weather.unit"), QStringLiteral("c"));
    WeatherStore::shared().setEnabled(on);
    WeatherForecast f = weatherForecast(weatherAt(15, 0));
    // Today is the first of the two days, so removing it leaves only tomorrow.
    if (!todayInDays) f.days.removeFirst();
    if (forecast) WeatherStore::shared().setForecast(f);
    const std::optional<Prefs::Weather> weather = Prefs::weatherToday();
    // An empty text in the table stands for no weather at all, so the function must return nullopt
    // and not a value with an empty text.
    QCOMPARE(weather.has_value(), !text.isEmpty());
    if (weather) {
        QCOMPARE(weather->text, text);
        // This is the forecast's current symbol, not the "sun.max" of today's entry.
        QCOMPARE(weather->symbol, QStringLiteral("cloud.sun"));
    }
}

void tst_WeatherFacade::panelDayHeaderShowsToday()
{
    test::TempHome home;
    Defaults::standard().setValue(QStringLiteral("weather.unit"), QStringLiteral("c"));
    WeatherStore::shared().setForecast(weatherForecast(weatherAt(15, 0)));
    menubar::PanelDayHeader with(QStringLiteral("Today"), Prefs::weatherToday(), 24, nullptr);
    menubar::PanelDayHeader without(QStringLiteral("Today"), std::nullopt, 24, nullptr);
    // Both headers get the same size, so the two images can differ only through what is drawn in
    // them.
    with.resize(352, 24);
    without.resize(352, 24);
    const QImage a = with.grab().toImage();
    const QImage b = without.grab().toImage();
    QVERIFY(a != b);
    // The weather sits at the right: the title's half is the same in both.
    QCOMPARE(a.copy(0, 0, 120, 24), b.copy(0, 0, 120, 24));
}

void tst_WeatherFacade::actionsReachTheStore()
{
    test::TempHome home;
    CallLog::clear();
    WeatherStore &store = WeatherStore::shared();
    // The store starts as declined and the location as denied, so the steps below show which
    // action clears which of the two.
    store.setDeclined(true);
    Defaults::standard().setValue(QStringLiteral("weather.location"), QStringLiteral("denied"));
    Prefs::setWeather(false);
    QVERIFY(!Prefs::weatherOn());
    QCOMPARE(store.state().phase, Phase::off);
    // Refused before: asked again, undecided until the location service answers.
    Prefs::useExactLocation();
    // The fallback is "?", so the comparison fails if the key is missing: the value has to be
    // stored, and stored as empty.
    QCOMPARE(Defaults::standard().stringOr(QStringLiteral("weather.location"), QStringLiteral("?")),
             QString());
    bool done = false;
    Prefs::refreshWeather(true, [&] { done = true; });
    QTRY_VERIFY(done);
    // The log was cleared at the start and is compared whole, so setWeather(false) and
    // useExactLocation() must have left no line in it.
    QCOMPARE(CallLog::lines(), QStringList{"TesselCalendarPrefs.refreshWeather force=true"});
    QCOMPARE(store.state().phase, Phase::off); // off: the refresh asked nothing
    // This returns the key the unit is stored under, not the unit; it is the key to which other
    // tests write "c".
    QCOMPARE(Prefs::weatherUnit(), QStringLiteral("weather.unit"));
    QCOMPARE(Prefs::weatherLegal(), QUrl(QStringLiteral("https://open-meteo.com/en/licence")));
    QVERIFY(Prefs::weatherAvailable());
    store.setApproximateCity(QStringLiteral("Leipzig"));
    store.setApproximate(true);
    QVERIFY(Prefs::weatherApproximate());
    QCOMPARE(Prefs::weatherCity(), std::optional<QString>("Leipzig"));
    // The refusal set at the top has outlasted switching off, asking for the exact location and
    // the refresh; it is gone only after setWeather(true) below.
    QVERIFY(store.declined());
    Defaults::standard().setValue(QStringLiteral("weather.location"), QStringLiteral("granted"));
    Prefs::setWeather(true);
    QVERIFY(Prefs::weatherOn());
    QVERIFY(!store.declined());
    // The weather store is shared, so it is switched off again for the tests that follow.
    store.setEnabled(false);
}

void tst_WeatherFacade::judgedOnceStoreThenReloads()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    ShellDelay::Timeline time;
    // This holds only while no earlier test has judged, because the calendar store made by the
    // first judgement hangs on the application and outlives the test.
    QVERIFY(!Prefs::hasFillStore());
    Prefs::judgeFillInBackground();
    QVERIFY(Prefs::hasFillStore());
    const CalendarStore *store = QCoreApplication::instance()->findChild<CalendarStore *>();
    QVERIFY(store);
    QTRY_VERIFY(store->loaded());
    // Read once the first load is done, so the count after the second judgement can be expected to
    // be exactly one higher.
    const qint64 loads = store->loadCount();
    Prefs::judgeFillInBackground();
    QCOMPARE(QCoreApplication::instance()->findChildren<CalendarStore *>().size(), 1);
    QTRY_COMPARE(store->loadCount(), loads + 1);
    // Each judgement writes the readout 5 seconds after itself.
    QCOMPARE(time.pending(), 2);
    // Both delays began before the timeline was moved, so they fall due together: nothing is
    // written after 4,999 ms, and one more millisecond runs both.
    time.advance(4999);
    QVERIFY(!QFile::exists(Prefs::readoutPath()));
    time.advance(1);
    QVERIFY(QFile::exists(Prefs::readoutPath()));
    QCOMPARE(time.pending(), 0);
}

void tst_WeatherFacade::nothingJudgedWithoutAccess()
{
    test::TempHome home;
    ShellDelay::Timeline time;
    EventStore::setAccessOverride(EventStore::Access::writeOnly);
    // The count is compared with the one before the call and not with zero, since the store from
    // an earlier test may still be a child of the application.
    const int stores = int(QCoreApplication::instance()->findChildren<CalendarStore *>().size());
    Prefs::judgeFillInBackground();
    QCOMPARE(QCoreApplication::instance()->findChildren<CalendarStore *>().size(), stores);
    QCOMPARE(time.pending(), 0);
    // The override is static and would otherwise stay in force after this test.
    EventStore::setAccessOverride(std::nullopt);
}

QTEST_MAIN(tst_WeatherFacade)
#include "tst_WeatherFacade.moc"
