/*
 * Builds the weather chip, offer, primer and forecast sheet as real widgets and checks what they
 * show, say aloud and do when clicked. The views take no forecast as an argument: the tests write
 * it, with its phase, source and attribution, into the one shared WeatherStore, and the views read
 * it there or follow its changes. That state outlives a single test, so init puts a known forecast
 * and switches back before each one, and tests that change the attribution clear it at their end.
 * The clock is fixed, which makes hours, day names and footer times exact strings. The closing
 * test renders the same widgets per theme and saves the pictures.
 */
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/model/ReferenceDate.h"
#include "calendar/weather/DayWeatherChip.h"
#include "calendar/weather/WeatherButton.h"
#include "calendar/weather/WeatherDaysCard.h"
#include "calendar/weather/WeatherGlyph.h"
#include "calendar/weather/WeatherHoursCard.h"
#include "calendar/weather/WeatherMark.h"
#include "calendar/weather/WeatherOffer.h"
#include "calendar/weather/WeatherPrimer.h"
#include "calendar/weather/WeatherSheet.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using Phase = WeatherStore::Phase;

namespace {
// Must stand before viewsNow, which is built from it: globals in one source file are initialised
// in the order they are written.
const QTimeZone viewsBerlin("Europe/Berlin");
// A Thursday afternoon, and the anchor for all dates here: addDays(1) is March 6, addDays(20) is
// Wednesday, March 25. It is also what the replaced clock returns.
const QDateTime viewsNow(QDate(2026, 3, 5), QTime(16, 0), viewsBerlin);

// The window's palette for a scheme, as the calendar window builds it from the theme.
QPalette viewsPalette(bool dark)
{
    // Setting a colour by role alone covers the active, inactive and disabled groups, so the look
    // does not depend on whether the test window has focus.
    QPalette palette;
    palette.setColor(QPalette::Window, Theme::ground().resolve(dark));
    palette.setColor(QPalette::Base, Theme::card().resolve(dark));
    palette.setColor(QPalette::WindowText, Theme::ink().resolve(dark));
    palette.setColor(QPalette::Text, Theme::ink().resolve(dark));
    return palette;
}

// A forecast fetched at 15:00 today: 20 hours from two hours before now, 12 days from today.
WeatherForecast viewsForecast()
{
    // Starts from the fixture and overwrites the values the tests compare against. What is left
    // alone, such as the highs and lows of the days, comes from the fixture, so the expected
    // 16°/7° for today and 17°/8° for tomorrow depend on it.
    WeatherForecast forecast = WeatherStore::fixture(viewsNow);
    forecast.fetched = ReferenceDate::t(viewsNow.addSecs(-3600));
    forecast.temp = 21.4;
    forecast.symbol = QStringLiteral("cloud.sun.fill");
    forecast.condition = QStringLiteral("Partly Cloudy");
    forecast.minuteLine = QStringLiteral("Light rain starting in 12 min");
    // Drops the first seven fixture days and keeps at most twelve, so index 0 is March 5 and index
    // 11 is March 16. The sheet tests count on this: today is picked as 0, tomorrow as 1, and
    // March 25 is not covered.
    forecast.days = forecast.days.mid(7, 12);
    // 16:00 minus nine hours plus twelve minutes is 7:12; the sunset below is 16:00 plus two hours
    // and three minutes, 18:03. Both appear in the sun card's accessible name.
    forecast.days[0].sunrise = ReferenceDate::t(viewsNow.addSecs(-9 * 3600 + 12 * 60));
    forecast.days[0].sunset = ReferenceDate::t(viewsNow.addSecs(2 * 3600 + 3 * 60));
    // The two rain values sit on either side of the display limit: 0.1 is shown as 10%, while 0.09
    // is not shown at all.
    forecast.days[0].rain = 0.1;
    forecast.days[1].rain = 0.09;
    // Tomorrow is given a sunrise alone, for the test that half a pair brings no sun card.
    forecast.days[1].sunrise = ReferenceDate::t(viewsNow.addSecs(15 * 3600));
    const QStringList symbols{"cloud.fill",   "cloud.rain.fill",      "cloud.sun.fill",
                              "sun.max.fill", "cloud.bolt.rain.fill", "moon.stars.fill"};
    // Hour i starts at 14:00 plus i hours. For i = 1 that is 15:00 with 12 + 1.5 - 1 = 12.5
    // degrees and the rain symbol; for i = 2 it is 16:00 with 12 + 3 - 2 = 13 degrees and the
    // sun-and-cloud symbol. Both are read as 13° in sheetToday. The remainders vary temperature,
    // symbol and rain at different periods.
    for (int i = 0; i < 20; ++i)
        forecast.hours.append({ReferenceDate::t(viewsNow.addSecs((i - 2) * 3600)),
                               12.0 + (i % 7) * 1.5 - (i % 3), symbols[i % symbols.size()], 0.1 * (i % 4)});
    return forecast;
}

// The texts of the labels below root, in child order, which lets a caller check positions as well
// as presence. Visibility is asked relative to the window, so a label counts even if the window
// itself is not on screen, but not if it or a parent below the window is hidden.
QStringList viewsTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root->window())) texts.append(label->text());
    return texts;
}

// Palette and size are set before the widget is shown, and pending events are handled before the
// grab, so that queued layout work is done and the picture has the final geometry. The widget
// stays shown afterwards, which lets a caller go on checking its layout.
QImage viewsShot(QWidget &widget, const QSize &size, bool dark)
{
    widget.setPalette(viewsPalette(dark));
    widget.resize(size);
    widget.show();
    QCoreApplication::processEvents();
    return widget.grab().toImage();
}

// Every wrapping label has the height its text needs at its width.
bool viewsNothingCut(const QWidget *root)
{
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        // Labels without wrapping, text or visibility are passed over; heightForWidth only gives a
        // useful height for text that wraps.
        if (!label->wordWrap() || label->text().isEmpty() || !label->isVisibleTo(root)) continue;
        if (label->height() < label->heightForWidth(label->width())) return false;
    }
    return true;
}

// A one-colour PNG of 80 by 20. The 4:1 shape matters: sheetMark expects it scaled to 56 by 14,
// which keeps that ratio.
QByteArray viewsMarkPng(const QColor &colour)
{
    QImage image(80, 20, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

// Qt Test finds the private slots by name: initTestCase runs once, init and cleanup run around
// each test and each data row, and a slot ending in _data supplies the rows for the test of the
// same name. A renamed pair must therefore keep matching names.
class tst_WeatherViews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Code that asks the C library for local time has to agree with viewsBerlin, whatever zone
        // the machine is in. The variable alone is not enough, as tzset is what makes the library
        // read it again.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        Clock::setForTests([] { return viewsNow; });
    }
    void init()
    {
        // The expected strings are American English, such as "3 PM" and "March 5", so the locale
        // is fixed too.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Made before the first setting is written, and held until cleanup, so it is in place for
        // the whole of each test.
        m_home = std::make_unique<test::TempHome>();
        Defaults::standard().setValue(QStringLiteral("weather.unit"), QStringLiteral("c"));
        // The location is decided: switching on refreshes, and the refresh below finds weather off.
        Defaults::standard().setValue(QStringLiteral("weather.location"), QStringLiteral("granted"));
        WeatherStore &store = WeatherStore::shared();
        WeatherStore::setAvailable(true);
        store.setEnabled(true);
        store.setDeclined(false);
        // Forecast, phase and source are written after the switches, so these are the last values
        // a test starts from and not whatever switching on left behind.
        store.setForecast(viewsForecast());
        store.setState({Phase::ready, {}});
        store.setSource(QStringLiteral("network"));
        // The shots test activates other themes; this brings the next test back to the same one.
        TesselTheme::activate(QStringLiteral("classic"));
    }
    void cleanup()
    {
        // Weather is switched off while the temporary home still exists, and only then is the home
        // released.
        WeatherStore::shared().setEnabled(false);
        m_home.reset();
    }
    void chipTakesNoSpaceWithoutADay();
    void chipIsAButtonOnlyWithAnAction();
    void offerShowsOnlyWhenDue_data();
    void offerShowsOnlyWhenDue();
    void primerButtons();
    void primerWrapsWhenNarrow();
    void sheetToday();
    void sheetFutureDay();
    void sheetBeyondTheForecast();
    void sheetWithoutSunOrHours();
    void sheetFooter_data();
    void sheetFooter();
    void sheetEmpty_data();
    void sheetEmpty();
    void sheetMark();
    void shots_data();
    void shots();

private:
    std::unique_ptr<test::TempHome> m_home;
};

void tst_WeatherViews::chipTakesNoSpaceWithoutADay()
{
    QWidget header;
    auto *row = new QHBoxLayout(&header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Thursday"), &header), 1);
    // Thirty days ahead is past the twelve covered days, so the chip has to hide itself although
    // its parent is shown.
    auto *chip = new DayWeatherChip(viewsNow.addDays(30), {}, &header);
    row->addWidget(chip);
    header.resize(300, 30);
    header.show();
    QVERIFY(!chip->isVisible());
    QCOMPARE(chip->shownText(), QString());
    // The same header with a covered day.
    auto *covered = new DayWeatherChip(viewsNow.addDays(1), {}, &header);
    row->addWidget(covered);
    // The header is already on screen, and a layout shows a child added to a visible parent only
    // later, through the event loop. The explicit call makes the chip visible for the check on the
    // next line.
    covered->show();
    QVERIFY(covered->isVisible());
    QCOMPARE(covered->shownText(), QStringLiteral("17°/8°"));
    QCOMPARE(covered->accessibleName(), QStringLiteral("Weather, partly cloudy, high 17°, low 8°"));
    // Switched off: every chip goes; switched on again: it comes back.
    WeatherStore::shared().setEnabled(false);
    QVERIFY(!covered->isVisible());
    WeatherStore::shared().setEnabled(true);
    QVERIFY(covered->isVisible());
}

// The same day is given to two chips, one with a callback and one with an empty one. The callback
// alone decides whether the chip is a focusable button 44 high or a lower, passive label that lets
// clicks through to what lies beneath. Both are announced as weather.
void tst_WeatherViews::chipIsAButtonOnlyWithAnAction()
{
    QWidget header;
    auto *row = new QHBoxLayout(&header);
    QList<QDateTime> tapped;
    // March 7 at 13:00, neither midnight nor the current hour, so the comparison after the click
    // shows that the callback gets the very date the chip was built with.
    const QDateTime day = viewsNow.addDays(2).addSecs(-3 * 3600);
    auto *button = new DayWeatherChip(
        day, [&](const QDateTime &d) { tapped.append(d); }, &header);
    auto *plain = new DayWeatherChip(day, {}, &header);
    row->addWidget(button);
    row->addWidget(plain);
    header.show();
    QVERIFY(button->isButton());
    QCOMPARE(button->sizeHint().height(), 44);
    QCOMPARE(button->accessibleDescription(), QStringLiteral("Opens the forecast"));
    QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(tapped, QList<QDateTime>{day});
    QVERIFY(!plain->isButton());
    QVERIFY(plain->sizeHint().height() < 44);
    QCOMPARE(plain->accessibleDescription(), QString());
    QCOMPARE(plain->focusPolicy(), Qt::NoFocus);
    QVERIFY(plain->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(plain->accessibleName().startsWith(QStringLiteral("Weather, ")));
}

// The offer is due in one case only: weather is available, off and not declined. Each further row
// changes one of these switches from that case.
void tst_WeatherViews::offerShowsOnlyWhenDue_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("declined");
    QTest::addColumn<bool>("shows");
    QTest::addRow("off, not declined") << true << false << false << true;
    QTest::addRow("on") << true << true << false << false;
    QTest::addRow("declined") << true << false << true << false;
    QTest::addRow("not in this build") << false << false << false << false;
}

void tst_WeatherViews::offerShowsOnlyWhenDue()
{
    QFETCH(bool, available);
    QFETCH(bool, enabled);
    QFETCH(bool, declined);
    QFETCH(bool, shows);
    WeatherStore &store = WeatherStore::shared();
    // The switches are set before the offer is built, so the first check covers how it starts;
    // declining later, further down, covers how it follows the store.
    WeatherStore::setAvailable(available);
    store.setEnabled(enabled);
    store.setDeclined(declined);
    QWidget agenda;
    auto *column = new QVBoxLayout(&agenda);
    int shown = 0;
    auto *offer = new WeatherOffer([&] { ++shown; }, &agenda);
    column->addWidget(offer);
    agenda.show();
    QCOMPARE(offer->isVisible(), shows);
    if (shows) {
        QTest::mouseClick(offer->showButton(), Qt::LeftButton);
        QCOMPARE(shown, 1);
        QVERIFY(viewsTexts(offer).contains(QStringLiteral("Each day's high and low, from Open-Meteo.")));
        // Clicking the button only calls the callback and does not itself hide the offer.
        // Declining does, at once and without a rebuild.
        store.setDeclined(true);
        QVERIFY(!offer->isVisible());
    }
    WeatherStore::setAvailable(true);
}

void tst_WeatherViews::primerButtons()
{
    WeatherStore &store = WeatherStore::shared();
    store.setEnabled(false);
    {
        // The first primer lives in its own block so that it is gone before the second is built.
        // The store keeps the refusal, which is what the second half needs: pressing the show
        // button must also take back an earlier "not now".
        WeatherPrimer primer;
        QSignalSpy dismissed(&primer, &WeatherPrimer::dismissRequested);
        primer.show();
        QTest::mouseClick(primer.notNowButton(), Qt::LeftButton);
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(store.declined());
        // The stored value is optional, so comparing with a filled optional checks that the
        // refusal was really written and not merely taken as a default.
        QCOMPARE(Defaults::standard().boolValue(QStringLiteral("weather.declined")), std::optional(true));
        QVERIFY(!store.enabled());
    }
    WeatherPrimer primer;
    QSignalSpy dismissed(&primer, &WeatherPrimer::dismissRequested);
    primer.show();
    QTest::mouseClick(primer.showButton(), Qt::LeftButton);
    QCOMPARE(dismissed.size(), 1);
    QVERIFY(store.enabled());
    QVERIFY(!store.declined());
    store.setEnabled(false); // before the refresh that switching on starts
    const QStringList texts = viewsTexts(&primer);
    QVERIFY(texts.contains(
        QStringLiteral("It uses this computer's location while Tessel Calendar is open, to know which "
                       "forecast to show.")));
    QVERIFY(texts.contains(
        QStringLiteral("The forecast comes from Open-Meteo and is kept on this computer. Your location "
                       "is used for the forecast and nothing else.")));
}

void tst_WeatherViews::primerWrapsWhenNarrow()
{
    WeatherPrimer primer;
    primer.resize(360, 700);
    primer.show();
    QCoreApplication::processEvents();
    QVERIFY(viewsNothingCut(&primer));
    // The buttons stay at the bottom whatever the text does.
    QCOMPARE(primer.showButton()->mapTo(&primer, QPoint(0, primer.showButton()->height())).y() + 12,
             primer.height());
}

void tst_WeatherViews::sheetToday()
{
    // The sheet is given 10:00 while the clock says 16:00. It still counts as today, so days are
    // matched by date and not by exact time.
    WeatherSheet sheet(viewsNow.addSecs(-6 * 3600));
    sheet.resize(600, 1100);
    sheet.show();
    const QStringList texts = viewsTexts(&sheet);
    QVERIFY(texts.contains(QStringLiteral("Today, March 5")));
    // Today's big number is the current temperature, 21.4 rounded, and not the day's high of 16°.
    // On other days the high is used, as sheetFutureDay checks.
    QCOMPARE(sheet.findChild<QLabel *>("WeatherBigNumber")->text(), QStringLiteral("21°"));
    QVERIFY(texts.contains(QStringLiteral("Partly Cloudy")));
    QVERIFY(texts.contains(QStringLiteral("Light rain starting in 12 min")));
    QVERIFY(texts.contains(QStringLiteral("10%")));
    QCOMPARE(sheet.findChild<QWidget *>("WeatherDayRow")->accessibleName(),
             QStringLiteral("clear, high 16°, low 7°, 10 percent chance of rain"));
    QCOMPARE(sheet.findChild<QWidget *>("WeatherSunCard")->accessibleName(),
             QStringLiteral("Sunrise 7:12 AM, sunset 6:03 PM"));
    const WeatherHoursCard *hours = sheet.findChild<WeatherHoursCard *>();
    QVERIFY(hours);
    // The hours run from 14:00 to 9:00 the next day. The 14:00 one is two hours old and left out,
    // the 15:00 one is exactly an hour old and kept, and thirteen columns from there reach 3:00.
    QCOMPARE(hours->columnCount(), 13);
    QCOMPARE(sheet.findChild<WeatherGlyph *>("WeatherBigSymbol")->symbol(), QStringLiteral("cloud.sun.fill"));
    // The first column reads "Now" on screen and its own hour aloud.
    QVERIFY(hours->spoken().startsWith(
        QStringLiteral("Next hours: 3 PM 13° rain, 4 PM 13° partly cloudy, 5 PM")));
    // On a string list startsWith compares the whole first entry, so this means the title is
    // exactly "Next hours" and comes first. The label after it then belongs to the first column.
    QVERIFY(viewsTexts(hours).startsWith(QStringLiteral("Next hours")));
    QCOMPARE(viewsTexts(hours).at(1), QStringLiteral("Now"));
    const WeatherDaysCard *days = sheet.findChild<WeatherDaysCard *>();
    QCOMPARE(days->cellCount(), 12);
    QCOMPARE(days->pickedIndex(), 0);
    QVERIFY(viewsTexts(days).contains(QStringLiteral("Today")));
    QVERIFY(viewsTexts(days).contains(QStringLiteral("Mar 6")));
    QSignalSpy dismissed(&sheet, &WeatherSheet::dismissRequested);
    QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
    QCOMPARE(dismissed.size(), 1);
}

void tst_WeatherViews::sheetFutureDay()
{
    WeatherSheet sheet(viewsNow.addDays(1));
    sheet.show();
    const QStringList texts = viewsTexts(&sheet);
    QVERIFY(texts.contains(QStringLiteral("Tomorrow, March 6")));
    QCOMPARE(sheet.findChild<QLabel *>("WeatherBigNumber")->text(), QStringLiteral("17°"));
    // The condition and the rain line describe the present moment, so they must not appear on
    // another day, even though the store still holds them.
    QVERIFY(!texts.contains(QStringLiteral("Partly Cloudy")));
    QVERIFY(!texts.contains(QStringLiteral("Light rain starting in 12 min")));
    QCOMPARE(sheet.findChild<WeatherHoursCard *>(), nullptr);
    // 0.09 shows no drop and says nothing of rain.
    QVERIFY(!texts.contains(QStringLiteral("9%")));
    QCOMPARE(sheet.findChild<QWidget *>("WeatherDayRow")->accessibleName(),
             QStringLiteral("partly cloudy, high 17°, low 8°"));
    // Only a sunrise: no sun card.
    QCOMPARE(sheet.findChild<QWidget *>("WeatherSunCard"), nullptr);
    QCOMPARE(sheet.findChild<WeatherGlyph *>("WeatherBigSymbol")->symbol(), QStringLiteral("cloud.sun.fill"));
    QCOMPARE(sheet.findChild<WeatherDaysCard *>()->pickedIndex(), 1);
}

void tst_WeatherViews::sheetBeyondTheForecast()
{
    WeatherSheet sheet(viewsNow.addDays(20));
    sheet.show();
    // An uncovered day still opens a sheet: an en dash stands for the number and a plain cloud for
    // the symbol. The twelve days remain on show with none picked, hence -1.
    QCOMPARE(sheet.findChild<QLabel *>("WeatherBigNumber")->text(), QStringLiteral("\u2013"));
    QCOMPARE(sheet.findChild<QWidget *>("WeatherDayRow"), nullptr);
    QCOMPARE(sheet.findChild<QWidget *>("WeatherSunCard"), nullptr);
    QCOMPARE(sheet.findChild<WeatherDaysCard *>()->cellCount(), 12);
    QCOMPARE(sheet.findChild<WeatherDaysCard *>()->pickedIndex(), -1);
    QCOMPARE(sheet.findChild<WeatherGlyph *>("WeatherBigSymbol")->symbol(), QStringLiteral("cloud"));
    QVERIFY(viewsTexts(&sheet).contains(QStringLiteral("Wednesday, March 25")));
}

void tst_WeatherViews::sheetWithoutSunOrHours()
{
    WeatherForecast forecast = viewsForecast();
    // Only the sunset is removed and the sunrise stays. Together with tomorrow's lone sunrise in
    // sheetFutureDay this shows that the card needs both times.
    forecast.days[0].sunset.reset();
    // A day earlier, the latest hour is 9:00 today, seven hours before the fixed clock, so no
    // column is left and the hours card is not built at all.
    for (WeatherHour &hour : forecast.hours)
        hour.t -= 86400; // every hour older than an hour
    WeatherStore::shared().setForecast(forecast);
    WeatherSheet sheet(viewsNow);
    sheet.show();
    QCOMPARE(sheet.findChild<WeatherHoursCard *>(), nullptr);
    QCOMPARE(sheet.findChild<QWidget *>("WeatherSunCard"), nullptr);
    QVERIFY(sheet.findChild<WeatherDaysCard *>());
}

// All rows share the 15:00 fetch time from viewsForecast, so only the source can change the line.
// The cache alone adds words; the fixture reads like the network.
void tst_WeatherViews::sheetFooter_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("line");
    QTest::addRow("from the service") << "network"
                                      << "Updated 3 PM";
    QTest::addRow("from the cache") << "cache"
                                    << "Updated 3 PM, from this computer's stored forecast";
    QTest::addRow("the fixture") << "fixture"
                                 << "Updated 3 PM";
}

void tst_WeatherViews::sheetFooter()
{
    QFETCH(QString, source);
    QFETCH(QString, line);
    WeatherStore::shared().setSource(source);
    WeatherSheet sheet(viewsNow);
    sheet.show();
    QCOMPARE(sheet.findChild<QLabel *>("WeatherUpdated")->text(), line);
    // Without an attribution in the store, the link falls back to this target and to the
    // accessible name below. sheetMark covers the case where one is set.
    QCOMPARE(sheet.linkTarget(), QUrl(QStringLiteral("https://open-meteo.com/en/licence")));
    const QWidget *link = sheet.findChild<QWidget *>("WeatherLink");
    QCOMPARE(link->accessibleName(), QStringLiteral("Weather from Open-Meteo \u00B7 Data sources"));
    QVERIFY(link->height() >= 44);
}

void tst_WeatherViews::sheetEmpty_data()
{
    // The phase travels through the data table as a plain int and is cast back in the test.
    QTest::addColumn<int>("phase");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::addRow("loading") << int(Phase::loading) << ""
                             << "Getting the forecast\u2026";
    // The store's message is shown unchanged when loading failed; the other rows have an empty
    // message and show a fixed text of the sheet.
    QTest::addRow("failed, word for word")
        << int(Phase::failed) << "This computer's location is not available right now."
        << "This computer's location is not available right now.";
    QTest::addRow("off") << int(Phase::off) << ""
                         << "No forecast yet.";
    QTest::addRow("ready without one") << int(Phase::ready) << ""
                                       << "No forecast yet.";
}

void tst_WeatherViews::sheetEmpty()
{
    QFETCH(int, phase);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    WeatherStore &store = WeatherStore::shared();
    // The forecast set by init has to go first, since the empty message appears only without one.
    // The state is then changed after the sheet exists, to check that it updates itself.
    store.setForecast(std::nullopt);
    WeatherSheet sheet(viewsNow);
    store.setState({Phase(phase), message}); // the sheet follows the store
    sheet.show();
    QCOMPARE(sheet.findChild<QLabel *>("WeatherEmptyMessage")->text(), shown);
    // It fills in when a forecast arrives.
    store.setForecast(viewsForecast());
    // Checked right after the store changes, with no event loop in between. The old label must
    // therefore leave the sheet's children at once; deleteLater by itself would leave it there to
    // be found.
    QCOMPARE(sheet.findChild<QLabel *>("WeatherEmptyMessage"), nullptr);
    QVERIFY(sheet.findChild<WeatherDaysCard *>());
}

void tst_WeatherViews::sheetMark()
{
    test::FakeServer server;
    // Only the light picture is registered, so the request for /dark.png has no picture to return.
    server.on("GET", "/light.png",
              test::FakeReply{200, {{"Content-Type", "image/png"}}, viewsMarkPng(Qt::black)});
    WeatherStore::shared().setAttribution(WeatherStore::Attribution{QUrl(server.baseUrl() + "/light.png"),
                                                                    QUrl(server.baseUrl() + "/dark.png"),
                                                                    QUrl("https://example.com/legal")});
    WeatherSheet sheet(viewsNow);
    sheet.show();
    QCOMPARE(sheet.linkTarget(), QUrl("https://example.com/legal"));
    QCOMPARE(sheet.findChild<QWidget *>("WeatherLink")->accessibleName(),
             QStringLiteral("Open-Meteo, data sources"));
    WeatherMark *mark = sheet.findChild<WeatherMark *>();
    QVERIFY(mark);
    // The picture arrives over HTTP, so the check is repeated while events are handled, until it
    // holds or times out.
    QTRY_VERIFY(mark->showsImage());
    QCOMPARE(mark->sizeHint(), QSize(56, 14));
    // The dark mark is missing: on a dark window the name stands in.
    mark->setPalette(viewsPalette(true));
    // Changing the palette alone must set off the request for the dark picture. Once it has
    // reached the server, the light one must no longer be on show.
    QTRY_COMPARE(server.requestsTo("/dark.png").size(), 1);
    QVERIFY(!mark->showsImage());
    // The store is shared and init does not touch the attribution; left in place, it would change
    // the link that sheetFooter expects.
    WeatherStore::shared().setAttribution(std::nullopt);
}

void tst_WeatherViews::shots_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark");
    QTest::addRow("classic light") << "classic" << false;
    QTest::addRow("midnight dark") << "midnight" << true;
}

void tst_WeatherViews::shots()
{
    QFETCH(QString, theme);
    QFETCH(bool, dark);
    test::ShotFolder shots(QStringLiteral("weather"));
    TesselTheme::activate(theme);
    // Held until the end of the test, so all widgets below are built and drawn under the row's
    // appearance.
    Appearance::Scope appearance(dark);
    // Ends each file name, so rows do not overwrite one another: the first row gives names such as
    // sheet-today-classic-light.png.
    const QString look = theme + (dark ? "-dark" : "-light");
    WeatherStore &store = WeatherStore::shared();
    store.setEnabled(true);
    {
        QWidget header;
        auto *row = new QHBoxLayout(&header);
        row->addWidget(new QLabel(QStringLiteral("Thursday, March 5"), &header), 1);
        row->addWidget(new DayWeatherChip(
            viewsNow, [](const QDateTime &) {}, &header));
        row->addWidget(new DayWeatherChip(viewsNow.addDays(1), {}, &header));
        QVERIFY(viewsShot(header, {360, 48}, dark).save(shots.file("chips-" + look + ".png")));
    }
    // The chips above need weather on, while the offer shows only when it is off. It is switched
    // on again before the sheets.
    store.setEnabled(false);
    {
        QWidget agenda;
        auto *column = new QVBoxLayout(&agenda);
        column->setContentsMargins(0, 8, 0, 0);
        column->addWidget(new WeatherOffer([] {}, &agenda));
        column->addStretch(1);
        QVERIFY(viewsShot(agenda, {400, 110}, dark).save(shots.file("offer-400-" + look + ".png")));
    }
    // One roomy and one narrow width, as wrapped text is most likely to be cut in the narrow one.
    for (const QSize &size : {QSize(560, 700), QSize(360, 700)}) {
        WeatherPrimer primer;
        QVERIFY(viewsShot(primer, size, dark)
                    .save(shots.file(QStringLiteral("primer-%1-").arg(size.width()) + look + ".png")));
        QVERIFY(viewsNothingCut(&primer));
    }
    store.setEnabled(true);
    // One day for each form of the sheet: today with its hours, a covered day without them, and
    // March 25 beyond the forecast.
    const QList<QPair<QString, QDateTime>> days{
        {"today", viewsNow}, {"future", viewsNow.addDays(3)}, {"beyond", viewsNow.addDays(20)}};
    for (const auto &[name, day] : days) {
        WeatherSheet sheet(day);
        QVERIFY(viewsShot(sheet, {600, 1100}, dark).save(shots.file("sheet-" + name + "-" + look + ".png")));
        QVERIFY(viewsNothingCut(&sheet));
    }
    store.setForecast(std::nullopt);
    const QList<QPair<QString, WeatherStore::State>> empties{
        {"loading", {Phase::loading, {}}},
        {"failed", WeatherStore::State::failed(store.serviceMessage())},
        {"none", {}}};
    for (const auto &[name, state] : empties) {
        store.setState(state);
        WeatherSheet sheet(viewsNow);
        QVERIFY(
            viewsShot(sheet, {600, 500}, dark).save(shots.file("sheet-empty-" + name + "-" + look + ".png")));
    }
    store.setForecast(viewsForecast());
    test::FakeServer server;
    // The colour contrasts with the row's scheme, light grey on dark and dark grey on light. Both
    // attribution addresses below point to this one picture, so it is found whichever the mark
    // asks for.
    server.on("GET", "/mark.png",
              test::FakeReply{200, {}, viewsMarkPng(dark ? QColor(0xE0E0E0) : QColor(0x303030))});
    store.setAttribution(WeatherStore::Attribution{QUrl(server.baseUrl() + "/mark.png"),
                                                   QUrl(server.baseUrl() + "/mark.png"),
                                                   QUrl("https://example.com/legal")});
    WeatherSheet sheet(viewsNow.addDays(2));
    // The picture is not kept. The call shows the sheet and lays it out, which the mark's loading
    // and the scroll range below need.
    viewsShot(sheet, {600, 1100}, dark);
    QTRY_VERIFY(sheet.findChild<WeatherMark *>()->showsImage());
    // The footer lies at the end of the scrolled content. Scrolling comes after the mark has
    // loaded, so the maximum already includes any change in height it caused.
    sheet.scroller()->verticalScrollBar()->setValue(sheet.scroller()->verticalScrollBar()->maximum());
    QVERIFY(sheet.grab().save(shots.file("sheet-footer-mark-" + look + ".png")));
    store.setAttribution(std::nullopt);
}

// Creates the QApplication that widgets need and runs the test class. The moc file included after
// it is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_WeatherViews)
#include "tst_WeatherViews.moc"
