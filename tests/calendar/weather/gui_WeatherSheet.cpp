/*
 * Sends real key and mouse events to a calendar window and counts what they close. Both tests
 * share the one `WeatherStore::shared()`, so `init` gives it a new home, a fixed unit and a ready
 * forecast before each of them. A widget is handed to the window's sheet host together with a
 * dismissal callback, and its own `dismissRequested` signal leads to the same `close` call.
 */
#include "calendar/model/ReferenceDate.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/weather/WeatherButton.h"
#include "calendar/weather/WeatherPrimer.h"
#include "calendar/weather/WeatherSheet.h"
#include "calendar/weather/WeatherStore.h"
#include "menubar/shell/RKWindowCommands.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QScreen>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

// The weather sheet and the primer as the calendar window presents them: in its sheet host, the day's
// sheet with easy dismissal, on a real X display.
class gui_WeatherSheet : public QObject
{
    Q_OBJECT
private slots:
    // Ctrl+W in the sheet test relies on these window commands, so they are installed before any
    // window is made.
    void initTestCase() { menubar::RKWindowCommands::install(); }
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        Defaults::standard().setValue(QStringLiteral("weather.unit"), QStringLiteral("c"));
        WeatherStore &store = WeatherStore::shared();
        store.setEnabled(false); // nothing refreshes behind the test's back
        WeatherForecast forecast = WeatherStore::fixture(QDateTime::currentDateTime());
        // Adds hours from one before now (i = 0) to 18 ahead (i = 19), with temperatures running
        // from 10 to 14 and round again.
        for (int i = 0; i < 20; ++i)
            forecast.hours.append({ReferenceDate::t(QDateTime::currentDateTime().addSecs((i - 1) * 3600)),
                                   10.0 + i % 5, QStringLiteral("cloud.sun.fill"), 0.2});
        store.setForecast(forecast);
        // The phase is set by hand because the store is disabled and no refresh will bring it to
        // ready.
        store.setState({WeatherStore::Phase::ready, {}});
    }
    void cleanup() { m_home.reset(); }
    void sheetClosesEveryWay();
    void primerClosesThroughItsButtons();

private:
    std::unique_ptr<test::TempHome> m_home;
};

void gui_WeatherSheet::sheetClosesEveryWay()
{
    TesselCalendarWindow window;
    window.resize(1180, 820);
    window.show();
    window.activateWindow();
    // Key events need an active window, not merely a visible one.
    QVERIFY(QTest::qWaitForWindowActive(&window, 60000));
    SheetHost *host = window.sheets();
    int closes = 0;
    const auto present = [&] {
        auto *sheet = new WeatherSheet(QDateTime::currentDateTime());
        // Turns null once the sheet is deleted, so a late dismissal can't carry a dangling
        // pointer.
        QPointer<WeatherSheet> guard(sheet);
        const auto dismiss = [host, guard, &closes] {
            ++closes;
            host->close(guard);
        };
        // Done arrives through this signal, Escape through the callback given to `present`. Both
        // run the same closure, so `closes` would also show a route that fired twice.
        QObject::connect(sheet, &WeatherSheet::dismissRequested, host, dismiss);
        host->present(sheet, dismiss, true);
        QCoreApplication::processEvents();
        return sheet;
    };
    WeatherSheet *sheet = present();
    QVERIFY(sheet->isVisible());
    test::ShotFolder shots(QStringLiteral("weather-gui"));
    QVERIFY(window.grab().save(shots.file(QStringLiteral("window-sheet.png"))));
    // Escape (easy dismissal), Ctrl+W (the window's commands), and Done each close it.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QCOMPARE(closes, 1);
    QCOMPARE(host->count(), 0);
    sheet = present();
    QTest::keyClick(sheet, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(closes, 2);
    sheet = present();
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    QCOMPARE(closes, 3);
    QCOMPARE(host->count(), 0);
    // Ctrl+W must have closed the sheet alone, not the window beneath it.
    QVERIFY(window.isVisible());
}

void gui_WeatherSheet::primerClosesThroughItsButtons()
{
    TesselCalendarWindow window;
    window.resize(1180, 820);
    window.show();
    // Exposure is enough here, since the test uses the mouse and no keys.
    QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));
    SheetHost *host = window.sheets();
    auto *primer = new WeatherPrimer;
    QObject::connect(primer, &WeatherPrimer::dismissRequested, host, [host, primer] { host->close(primer); });
    host->present(primer, [host, primer] { host->close(primer); });
    QCoreApplication::processEvents();
    // The sheet host gives it its size, within the window.
    QCOMPARE(primer->size(), QSize(560, 700));
    QTest::mouseClick(primer->notNowButton(), Qt::LeftButton);
    QCOMPARE(host->count(), 0);
    // Not Now has to do two things: close the primer and leave the refusal recorded in the store.
    QVERIFY(WeatherStore::shared().declined());
}

QTEST_MAIN(gui_WeatherSheet)
#include "gui_WeatherSheet.moc"
