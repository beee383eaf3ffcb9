/*
 * Drives the Weather page with real widgets and the process-wide weather store, while a fake HTTP
 * server, a temporary home and a fixed clock stand in for everything outside the process. For each
 * test, setup stores a refused location and an approximate place, registers a forecast answer and
 * puts the shared store back to a known state; the test then builds the page and reads its rows by
 * label. Expected texts such as "21°" and "4pm" come from that one answer and the fixed clock.
 * Page rebuilds are followed through the page's tick counter, which separates changes made by an
 * action on the page from redraws that follow the store. Rows may be replaced by a rebuild, so
 * they are looked up again after a change instead of being kept.
 */
#include "calendar/model/ReferenceDate.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/weather/WeatherStore.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Segments.h"
#include "menubar/settings/WeatherSettings.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace tessel;
using namespace tessel::menubar;
using tessel::calendar::WeatherStore;
namespace Prefs = tessel::calendar::TesselCalendarPrefs;

// The Weather page over the preference facade and the real weather store: which rows show, the
// switch's usage event before the store switches, the unit, the location step, the refresh that
// rebuilds once it returns, and the source line. The forecast service is a fake server; the place is
// the approximate one stored with a refused location, so no location service is asked.
class tst_WeatherSettings : public QObject
{
    Q_OBJECT
public slots:
    // Called by name through QDesktopServices, so it has to stay a slot taking a QUrl. It is
    // public because QTest runs the private slots as tests.
    void openUrl(const QUrl &url) { m_opened.append(url); }
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void offShowsOnlyTheSwitch();
    void rowsWhenOn_data();
    void rowsWhenOn();
    void switchRecordsBeforeTheStoreSwitches_data();
    void switchRecordsBeforeTheStoreSwitches();
    void unitPickWritesOnlyTheUnit();
    void refreshRebuildsOnceItReturns_data();
    void refreshRebuildsOnceItReturns();
    void exactLocation();
    void sourceLineNamesTheProviderAndLinks();
    void storeChangesRedraw();

private:
    WeatherSettings *page();
    Row *row(const QString &label) const;
    QStringList labels() const;
    void answerForecast(int status);
    // Members are destroyed in reverse order: the page goes first, then the server, then the home,
    // the same order cleanup() uses.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<test::FakeServer> m_server;
    std::unique_ptr<WeatherSettings> m_page;
    QList<QUrl> m_opened;
};

namespace {
// Thursday 5 March 2026, 16:00 UTC. The clock, the age of the stored place and the times in the
// forecast answer all derive from it, so "Updated 4pm" holds whenever the tests run.
const QDateTime weatherSettingsNow(QDate(2026, 3, 5), QTime(16, 0), Qt::UTC);
} // namespace

// Process-wide settings, made once: https links land in openUrl() instead of a browser, and zone,
// locale and clock are pinned so that formatted times and region-dependent choices do not vary by
// machine. tzset() makes the C library take up the new TZ value.
void tst_WeatherSettings::initTestCase()
{
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    qputenv("TZ", "UTC");
    tzset();
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    Clock::setForTests([] { return weatherSettingsNow; });
}

// An Open-Meteo answer of one day, or a failure.
void tst_WeatherSettings::answerForecast(int status)
{
    // Seconds since the epoch, in UTC. Taking off t % 86400 gives midnight of the same day; with t
    // at 16:00, sunrise falls at 08:00 and sunset at 18:00, so the current time lies in daylight,
    // in line with is_day 1.
    const qint64 t = weatherSettingsNow.toSecsSinceEpoch();
    const QJsonObject answer{
        {"utc_offset_seconds", 0},
        {"timezone", "UTC"},
        {"current", QJsonObject{{"time", t}, {"temperature_2m", 21.4}, {"weather_code", 2}, {"is_day", 1}}},
        {"hourly", QJsonObject{{"time", QJsonArray{}},
                               {"temperature_2m", QJsonArray{}},
                               {"weather_code", QJsonArray{}},
                               {"is_day", QJsonArray{}},
                               {"precipitation_probability", QJsonArray{}}}},
        {"daily", QJsonObject{{"time", QJsonArray{t - t % 86400}},
                              {"weather_code", QJsonArray{2}},
                              {"temperature_2m_max", QJsonArray{24.0}},
                              {"temperature_2m_min", QJsonArray{14.0}},
                              {"precipitation_probability_max", QJsonArray{10}},
                              {"sunrise", QJsonArray{t - 8 * 3600}},
                              {"sunset", QJsonArray{t + 2 * 3600}}}},
    };
    // Any status but 200 sends a short plain text in place of the forecast. A test calls this
    // again after init() to change the answer, and must do so before it starts a refresh.
    m_server->on("GET", QStringLiteral("/v1/forecast"),
                 status == 200 ? test::FakeReply::json(QJsonDocument(answer).toJson(QJsonDocument::Compact))
                               : test::FakeReply::text("busy", status));
}

// The order counts: the home is in place before the first default is written, and the server
// exists before its address is exported, since the address comes from it.
void tst_WeatherSettings::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_server = std::make_unique<test::FakeServer>();
    qputenv("TESSEL_WEATHER_URL", m_server->baseUrl().toUtf8());
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QStringLiteral("weather.location"), QStringLiteral("denied"));
    defaults.setValue(QStringLiteral("weather.approxLat"), 38.72);
    defaults.setValue(QStringLiteral("weather.approxLon"), -9.14);
    // The place is dated at the fixed clock's own time, so its age is zero when a refresh reads
    // it.
    defaults.setValue(QStringLiteral("weather.approxAt"), calendar::ReferenceDate::t(weatherSettingsNow));
    answerForecast(200);
    // The store outlives each test, so what an earlier test left in it (state, source, forecast,
    // approximate place) is put back here by hand.
    WeatherStore &store = Prefs::weatherStore();
    store.setEnabled(true);
    store.setState({});
    store.setSource({});
    store.setForecast(std::nullopt);
    store.setApproximate(false);
    store.setApproximateCity(std::nullopt);
    // Cleared after the store is set up, so that a test sees just the events its own actions
    // record.
    Stats::clearRecorded();
    m_opened.clear();
}

void tst_WeatherSettings::cleanup()
{
    // The page goes before the wait below, so a refresh that ends during it finds no page to
    // redraw. The server stays up until the store has left its loading phase, because a running
    // request still needs its answer.
    m_page.reset();
    // A refresh a test started ends before the next test's home replaces this one.
    QCoreApplication::processEvents();
    QTRY_VERIFY(Prefs::weatherStore().state().phase != WeatherStore::Phase::loading);
    m_server.reset();
    m_home.reset();
}

// Builds a fresh page in place of any earlier one. Tests arrange the store and the defaults before
// calling it when the first build has to show them.
WeatherSettings *tst_WeatherSettings::page()
{
    m_page = std::make_unique<WeatherSettings>();
    m_page->resize(576, 600);
    m_page->show();
    return m_page.get();
}

// Handles pending events first, so a rebuild already queued is done before the search. Returns
// null when no visible row has the label, which tests use to check that a row is absent. The
// pointer is good only until the next rebuild.
Row *tst_WeatherSettings::row(const QString &label) const
{
    QApplication::processEvents();
    for (Row *r : m_page->findChildren<Row *>())
        if (r->isVisibleTo(m_page.get()) && r->labelWidget()->text() == label) return r;
    return nullptr;
}

// A row without a divider gets " (last)", so one comparison checks the rows, their order and that
// the divider is missing on the final row alone.
QStringList tst_WeatherSettings::labels() const
{
    QApplication::processEvents();
    QStringList out;
    for (Row *r : m_page->findChildren<Row *>())
        if (r->isVisibleTo(m_page.get()))
            out.append(r->labelWidget()->text() + (r->hasDivider() ? "" : " (last)"));
    return out;
}

void tst_WeatherSettings::offShowsOnlyTheSwitch()
{
    Prefs::weatherStore().setEnabled(false);
    page();
    QCOMPARE(labels(), QStringList{"Show weather on your days (last)"});
    QCOMPARE(row("Show weather on your days")->detailWidget()->text(), QStringLiteral("Off."));
    QVERIFY(!qobject_cast<GoldSwitch *>(row("Show weather on your days")->trailing())->isChecked());
}

// The location text counts only where the place is approximate; the exact rows leave it empty and
// the test skips it. The unit detail is expected for the automatic unit alone.
void tst_WeatherSettings::rowsWhenOn_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("approximate");
    QTest::addColumn<std::optional<QString>>("city");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("unitDetail");
    QTest::addColumn<QString>("location");
    const QStringList exact{"Show weather on your days", "Temperature", "Forecast (last)"};
    const QStringList approx{"Show weather on your days", "Temperature", "Forecast", "Location (last)"};
    QTest::addRow("automatic unit, exact place")
        << "" << false << std::optional<QString>() << exact << true << "";
    QTest::addRow("Fahrenheit has no detail")
        << "f" << false << std::optional<QString>() << exact << false << "";
    QTest::addRow("Celsius has no detail")
        << "c" << false << std::optional<QString>() << exact << false << "";
    QTest::addRow("an approximate place with a name")
        << "" << true << std::optional<QString>("Lisbon") << approx << true
        << "The forecast is for Lisbon, from your internet connection. Allow this computer's location for "
           "the "
           "forecast where you are.";
    QTest::addRow("an approximate place without a name")
        << "c" << true << std::optional<QString>() << approx << false
        << "The forecast is for your area, from your internet connection. Allow this computer's location for "
           "the "
           "forecast where you are.";
}

void tst_WeatherSettings::rowsWhenOn()
{
    QFETCH(QString, unit);
    QFETCH(bool, approximate);
    QFETCH(std::optional<QString>, city);
    QFETCH(QStringList, rows);
    QFETCH(bool, unitDetail);
    QFETCH(QString, location);
    // For the automatic case nothing is written, so the page meets a missing key, and the selected
    // segment's value must then be empty too.
    if (!unit.isEmpty()) Defaults::standard().setValue(Prefs::weatherUnit(), unit);
    Prefs::weatherStore().setApproximate(approximate);
    Prefs::weatherStore().setApproximateCity(city);
    page();
    QCOMPARE(labels(), rows);
    const Row *temperature = row("Temperature");
    QCOMPARE(temperature->detailWidget() != nullptr, unitDetail);
    if (unitDetail)
        QCOMPARE(temperature->detailWidget()->text(),
                 QStringLiteral("Automatic follows this computer's region."));
    const auto *units = qobject_cast<Segments *>(temperature->trailing());
    QStringList titles;
    for (const Segments::Option &option : units->options())
        titles.append(option.title);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(titles, (QStringList{"Automatic", "Fahrenheit", "Celsius"}));
    QCOMPARE(units->selected().toString(), unit);
    QCOMPARE(row("Forecast")->detailWidget()->text(),
             QStringLiteral("Refreshes every 30 minutes while Tessel Calendar runs."));
    if (approximate) QCOMPARE(row("Location")->detailWidget()->text(), location);
}

void tst_WeatherSettings::switchRecordsBeforeTheStoreSwitches_data()
{
    QTest::addColumn<bool>("from");
    QTest::addColumn<QString>("event");
    QTest::addRow("on") << false << "weather.on";
    QTest::addRow("off") << true << "weather.off";
}

// Takes a copy of the recorded events at the moment the store's switch key changes. Were the event
// recorded after the store switched, the copy would be empty and the comparison would fail.
void tst_WeatherSettings::switchRecordsBeforeTheStoreSwitches()
{
    QFETCH(bool, from);
    QFETCH(QString, event);
    Prefs::weatherStore().setEnabled(from);
    page();
    // What had been recorded at the moment the store stored its switch.
    QStringList recordedThen;
    const QMetaObject::Connection watch =
        connect(&Defaults::standard(), &Defaults::changed, this, [&](const QString &key) {
            if (key == WeatherStore::onKey) recordedThen = Stats::recorded();
        });
    const int tick = m_page->tick();
    QTest::mouseClick(row("Show weather on your days")->trailing(), Qt::LeftButton);
    // The lambda holds a reference to the local recordedThen, while its context object, the test
    // itself, lives on; the connection has to end before this function returns.
    disconnect(watch);
    QCOMPARE(recordedThen, QStringList{event});
    QCOMPARE(Prefs::weatherOn(), !from);
    QCOMPARE(Defaults::standard().boolValue(WeatherStore::onKey), std::optional<bool>(!from));
    QCOMPARE(m_page->tick(), tick + 1);
    // Switching off leaves the switch row alone. Switching on gives three rows, without Location,
    // because init() marked the place as not approximate.
    QCOMPARE(labels().size(), qsizetype(from ? 1 : 3));
}

void tst_WeatherSettings::unitPickWritesOnlyTheUnit()
{
    page();
    auto *units = qobject_cast<Segments *>(row("Temperature")->trailing());
    const int tick = m_page->tick();
    // Index 2 is Celsius, in the order Automatic, Fahrenheit, Celsius.
    units->click(2);
    QCOMPARE(Defaults::standard().stringValue(Prefs::weatherUnit()), std::optional<QString>("c"));
    QVERIFY(m_server->requestsTo(QStringLiteral("/v1/forecast")).isEmpty()); // no refresh
    // The tick stays, yet the row has changed: its detail is gone and "c" is selected. A unit pick
    // therefore shows without counting as a rebuild by an action.
    QCOMPARE(m_page->tick(), tick);
    QVERIFY(!row("Temperature")->detailWidget());
    QCOMPARE(qobject_cast<Segments *>(row("Temperature")->trailing())->selected().toString(),
             QStringLiteral("c"));
}

void tst_WeatherSettings::refreshRebuildsOnceItReturns_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addRow("a refresh that succeeds") << false;
    QTest::addRow("a refresh that fails") << true;
}

void tst_WeatherSettings::refreshRebuildsOnceItReturns()
{
    QFETCH(bool, fails);
    if (fails) answerForecast(503);
    // With Celsius fixed, the 21.4 in the answer reads as 21° whatever the region's own unit is.
    Defaults::standard().setValue(Prefs::weatherUnit(), QStringLiteral("c"));
    page();
    const int tick = m_page->tick();
    QList<GoldButton *> buttons = row("Forecast")->findChildren<GoldButton *>();
    QCOMPARE(buttons.size(), qsizetype(1));
    QCOMPARE(buttons.first()->text(), QStringLiteral("Refresh now"));
    QVERIFY(!buttons.first()->filled());
    // The same button can be pressed twice because no rebuild happens between the presses. Each
    // press adds one to the tick when its refresh returns, hence the wait for tick + 2, though
    // both share one request.
    buttons.first()->click();
    buttons.first()->click();       // each press its own refresh
    QCOMPARE(m_page->tick(), tick); // not before the refresh returns
    QTRY_COMPARE(m_page->tick(), tick + 2);
    // The second press came while the first refresh ran: one request.
    QCOMPARE(m_server->requestsTo(QStringLiteral("/v1/forecast")).size(), qsizetype(1));
    QCOMPARE(row("Show weather on your days")->detailWidget()->text(),
             fails ? QStringLiteral("Open-Meteo did not answer. It will try again next time the app opens.")
                   : QStringLiteral("21° and partly cloudy in your area now. Updated 4pm."));
}

void tst_WeatherSettings::exactLocation()
{
    Prefs::weatherStore().setApproximate(true);
    page();
    const int tick = m_page->tick();
    GoldButton *use = row("Location")->findChild<GoldButton *>();
    QCOMPARE(use->text(), QStringLiteral("Use exact location"));
    // init() stored "denied"; the press replaces it with an empty value. The "?" fallback tells
    // that apart from a missing key, which would fail the comparison.
    use->click();
    // Refused before: the location service is asked again, undecided until it answers.
    QCOMPARE(Defaults::standard().stringOr(QStringLiteral("weather.location"), QStringLiteral("?")),
             QString());
    QCOMPARE(m_page->tick(), tick + 1);
}

// Labels directly inside a Row are left out, so the source line has to stand on the page outside
// the rows. inherits() compares the full class name, namespaces included.
void tst_WeatherSettings::sourceLineNamesTheProviderAndLinks()
{
    page();
    QStringList texts;
    for (const KitLabel *label : m_page->findChildren<KitLabel *>())
        if (label->isVisibleTo(m_page.get()) && !label->parentWidget()->inherits("tessel::menubar::Row"))
            texts.append(label->text());
    QVERIFY(texts.contains(QStringLiteral("Weather data from")));
    const KitLabel *provider = m_page->findChild<KitLabel *>(QStringLiteral("weatherProvider"));
    QCOMPARE(provider->text(), QStringLiteral("Open-Meteo"));
    // The qualified call reads the font the widget really has, even if KitLabel declares a font()
    // of its own.
    QCOMPARE(provider->QLabel::font().weight(), QFont::DemiBold);
    QAbstractButton *link = nullptr;
    for (QAbstractButton *button : m_page->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("Data sources")) link = button;
    QVERIFY(link);
    // Tab reaches the link, but a mouse click does not move the focus to it.
    QCOMPARE(link->focusPolicy(), Qt::TabFocus);
    link->click();
    QCOMPARE(m_opened, QList<QUrl>{Prefs::weatherLegal()});
}

// Starts with no forecast and no Location row. The refresh then finds the refused location and
// uses the stored approximate place, so the Location row appears, and the text says "in your area"
// because no city name is set.
void tst_WeatherSettings::storeChangesRedraw()
{
    page();
    QCOMPARE(row("Show weather on your days")->detailWidget()->text(), QStringLiteral("Getting ready."));
    QVERIFY(!row("Location"));
    Defaults::standard().setValue(Prefs::weatherUnit(), QStringLiteral("c"));
    // A refresh from elsewhere (the half-hourly one): the page follows the store without an action.
    const int tick = m_page->tick();
    Prefs::refreshWeather(false);
    QTRY_COMPARE(row("Show weather on your days")->detailWidget()->text(),
                 QStringLiteral("21° and partly cloudy in your area now. Updated 4pm."));
    QVERIFY(row("Location"));
    // An unchanged tick shows that the new texts came from the store's own change, not from the
    // rebuild that follows an action on the page.
    QCOMPARE(m_page->tick(), tick);
}

QTEST_MAIN(tst_WeatherSettings)
#include "tst_WeatherSettings.moc"
