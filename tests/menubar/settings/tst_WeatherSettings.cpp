#include "calendar/shell/TesselCalendarPrefs.h"
#include "calendar/weather/WeatherStore.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/kit/GoldButton.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Segments.h"
#include "menubar/settings/WeatherSettings.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;
using tessel::calendar::WeatherStore;
namespace Prefs = tessel::calendar::TesselCalendarPrefs;

// The Weather page over the preference facade and the weather store: which rows show, the switch's
// usage event before the store switches, the unit, the location step, the refresh that rebuilds once
// it returns, and the source line.
class tst_WeatherSettings : public QObject
{
    Q_OBJECT
public slots:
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
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<WeatherSettings> m_page;
    QList<QUrl> m_opened;
};

void tst_WeatherSettings::initTestCase()
{
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
}

void tst_WeatherSettings::init()
{
    m_home = std::make_unique<test::TempHome>();
    WeatherStore &store = WeatherStore::shared();
    store.setState({});
    store.setForecast(std::nullopt);
    store.setApproximate(false);
    store.setApproximateCity(std::nullopt);
    store.clearActions();
    Stats::clearRecorded();
    m_opened.clear();
}

void tst_WeatherSettings::cleanup()
{
    m_page.reset();
    m_home.reset();
}

WeatherSettings *tst_WeatherSettings::page()
{
    m_page = std::make_unique<WeatherSettings>();
    m_page->resize(576, 600);
    m_page->show();
    return m_page.get();
}

Row *tst_WeatherSettings::row(const QString &label) const
{
    QApplication::processEvents();
    for (Row *r : m_page->findChildren<Row *>())
        if (r->isVisibleTo(m_page.get()) && r->labelWidget()->text() == label) return r;
    return nullptr;
}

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
    Defaults::standard().setValue(WeatherStore::enabledKey, false);
    page();
    QCOMPARE(labels(), QStringList{"Show weather on your days (last)"});
    QCOMPARE(row("Show weather on your days")->detailWidget()->text(), QStringLiteral("Off."));
    QVERIFY(!qobject_cast<GoldSwitch *>(row("Show weather on your days")->trailing())->isChecked());
}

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
    if (!unit.isEmpty()) Defaults::standard().setValue(Prefs::weatherUnit(), unit);
    WeatherStore::shared().setApproximate(approximate);
    WeatherStore::shared().setApproximateCity(city);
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
    QTest::addColumn<QString>("action");
    QTest::addRow("on") << false << "weather.on"
                        << "turnOn";
    QTest::addRow("off") << true << "weather.off"
                         << "turnOff";
}

void tst_WeatherSettings::switchRecordsBeforeTheStoreSwitches()
{
    QFETCH(bool, from);
    QFETCH(QString, event);
    QFETCH(QString, action);
    Defaults::standard().setValue(WeatherStore::enabledKey, from);
    page();
    // What had been recorded at the moment the store stored its switch.
    QStringList recordedThen;
    const QMetaObject::Connection watch =
        connect(&Defaults::standard(), &Defaults::changed, this, [&](const QString &key) {
            if (key == WeatherStore::enabledKey) recordedThen = Stats::recorded();
        });
    const int tick = m_page->tick();
    QTest::mouseClick(row("Show weather on your days")->trailing(), Qt::LeftButton);
    disconnect(watch);
    QCOMPARE(recordedThen, QStringList{event});
    QCOMPARE(WeatherStore::shared().actions(), QStringList{action});
    QCOMPARE(m_page->tick(), tick + 1);
    QCOMPARE(labels().size(), qsizetype(from ? 1 : 3));
}

void tst_WeatherSettings::unitPickWritesOnlyTheUnit()
{
    page();
    auto *units = qobject_cast<Segments *>(row("Temperature")->trailing());
    const int tick = m_page->tick();
    units->click(2);
    QCOMPARE(Defaults::standard().stringValue(Prefs::weatherUnit()), std::optional<QString>("c"));
    QCOMPARE(WeatherStore::shared().actions(), QStringList{}); // no refresh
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
    page();
    const int tick = m_page->tick();
    QList<GoldButton *> buttons = row("Forecast")->findChildren<GoldButton *>();
    QCOMPARE(buttons.size(), qsizetype(1));
    QCOMPARE(buttons.first()->text(), QStringLiteral("Refresh now"));
    QVERIFY(!buttons.first()->filled());
    buttons.first()->click();
    buttons.first()->click();       // each press its own refresh
    QCOMPARE(m_page->tick(), tick); // not before the refresh returns
    if (fails) WeatherStore::shared().setState(WeatherStore::State::failed("Open-Meteo did not answer."));
    QTRY_COMPARE(m_page->tick(), tick + 2);
    QCOMPARE(WeatherStore::shared().actions(), (QStringList{"refresh force=true", "refresh force=true"}));
    if (fails)
        QCOMPARE(row("Show weather on your days")->detailWidget()->text(),
                 QStringLiteral("Open-Meteo did not answer."));
}

void tst_WeatherSettings::exactLocation()
{
    WeatherStore::shared().setApproximate(true);
    page();
    const int tick = m_page->tick();
    GoldButton *use = row("Location")->findChild<GoldButton *>();
    QCOMPARE(use->text(), QStringLiteral("Use exact location"));
    use->click();
    QCOMPARE(WeatherStore::shared().actions(), QStringList{"useExactLocation"});
    QCOMPARE(m_page->tick(), tick + 1);
}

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
    QCOMPARE(provider->QLabel::font().weight(), QFont::DemiBold);
    QAbstractButton *link = nullptr;
    for (QAbstractButton *button : m_page->findChildren<QAbstractButton *>())
        if (button->text() == QStringLiteral("Data sources")) link = button;
    QVERIFY(link);
    QCOMPARE(link->focusPolicy(), Qt::TabFocus);
    link->click();
    QCOMPARE(m_opened, QList<QUrl>{Prefs::weatherLegal()});
}

void tst_WeatherSettings::storeChangesRedraw()
{
    page();
    QCOMPARE(row("Show weather on your days")->detailWidget()->text(), QStringLiteral("Getting ready."));
    WeatherStore::shared().setState({WeatherStore::Phase::loading, {}});
    QTRY_COMPARE(row("Show weather on your days")->detailWidget()->text(),
                 QStringLiteral("Loading the forecast."));
    WeatherStore::shared().setApproximate(true);
    QTRY_VERIFY(row("Location"));
}

QTEST_MAIN(tst_WeatherSettings)
#include "tst_WeatherSettings.moc"
