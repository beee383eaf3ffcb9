/*
 * Draws the month board, its quarter form, the mini month and the year view from one scene, in
 * light and dark looks and partly in German, and saves each picture as a PNG named after its test
 * case. The automatic checks are coarse: today's colour has to occur, and the board's ground has
 * to cover a fair share. Locale, theme, stored settings and forecast are process-wide, so each
 * case sets them before it builds its view.
 */
#include "GridScene.h"
#include "calendar/grids/MonthBoard.h"
#include "calendar/grids/MonthGrid.h"
#include "calendar/grids/YearView.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using namespace gridtest;

namespace {
// The share of a picture's pixels in a colour; a blank or unpainted picture has none of the ink.
double monthShotShare(const QImage &image, const QColor &colour)
{
    // Samples every second pixel both ways, so 1100 by 760 gives 550 * 380 = 209,000 samples. The
    // halves in the divisor are whole numbers, so a picture needs at least 2 pixels each way.
    qint64 hits = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= 8 && std::abs(c.green() - colour.green()) <= 8 &&
                std::abs(c.blue() - colour.blue()) <= 8)
                ++hits;
        }
    return double(hits) / (double(image.width() / 2) * double(image.height() / 2));
}

} // namespace

class tst_MonthShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pictures_data();
    void pictures();
};

void tst_MonthShots::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QFont font = QApplication::font();
    // A fixed size keeps the text, and with it the layout, from following the platform's default
    // font size.
    font.setPointSizeF(10);
    QApplication::setFont(font);
}

// Runs even after a failed check has ended the case early, so neither the locale nor the forecast
// reaches the next one.
void tst_MonthShots::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    WeatherStore::shared().setForecast(std::nullopt);
}

void tst_MonthShots::pictures_data()
{
    QTest::addColumn<QString>(
        "view"); // board, quarter, mini, mini-folded, mini-small, year-wide, year-narrow
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QDate>("focus");
    QTest::addColumn<int>("firstWeekday"); // 1 Sunday … 7 Saturday
    const QList<std::tuple<QString, bool>> looks = {{"classic", false}, {"classic", true}, {"tessel", false}};
    for (const auto &[theme, dark] : looks) {
        const QString look = theme + (dark ? "-dark" : "-light");
        // February with Sunday first gives five rows, and March with Monday first gives six. The
        // first of these does not show today, which pictures() allows for by the row's name, so
        // renaming the row changes that check.
        QTest::addRow("board-5rows-%s", qPrintable(look))
            << "board" << QSize(1100, 760) << theme << dark << "en_US" << QDate(2026, 2, 11) << 1;
        QTest::addRow("board-6rows-%s", qPrintable(look))
            << "board" << QSize(1100, 760) << theme << dark << "en_US" << QDate(2026, 3, 11) << 2;
        QTest::addRow("quarter-%s", qPrintable(look))
            << "quarter" << QSize(1100, 760) << theme << dark << "en_US" << QDate(2026, 3, 1) << 2;
        // The focus is 13 March, two days after today, so ring and disc fall on different cells.
        QTest::addRow("mini-%s", qPrintable(look))
            << "mini" << QSize(320, 300) << theme << dark << "en_US" << QDate(2026, 3, 13) << 1;
        QTest::addRow("mini-folded-%s", qPrintable(look))
            << "mini-folded" << QSize(320, 70) << theme << dark << "en_US" << QDate(2026, 3, 13) << 1;
        QTest::addRow("mini-small-%s", qPrintable(look))
            << "mini-small" << QSize(260, 240) << theme << dark << "en_US" << QDate(2026, 3, 13) << 2;
        QTest::addRow("year-wide-%s", qPrintable(look))
            << "year-wide" << QSize(1100, 900) << theme << dark << "en_US" << QDate(2026, 3, 11) << 2;
        QTest::addRow("year-narrow-%s", qPrintable(look))
            << "year-narrow" << QSize(420, 900) << theme << dark << "en_US" << QDate(2026, 3, 11) << 1;
    }
    // 0 leaves the first weekday to the row's locale, Monday for de_DE.
    QTest::addRow("board-6rows-de") << "board" << QSize(1100, 760) << "classic" << false << "de_DE"
                                    << QDate(2026, 3, 11) << 0;
    QTest::addRow("year-narrow-de") << "year-narrow" << QSize(420, 900) << "classic" << false << "de_DE"
                                    << QDate(2026, 3, 11) << 0;
}

void tst_MonthShots::pictures()
{
    QFETCH(QString, view);
    QFETCH(QSize, size);
    QFETCH(QString, theme);
    QFETCH(bool, dark);
    QFETCH(QString, locale);
    QFETCH(QDate, focus);
    QFETCH(int, firstWeekday);
    // Set before the world and the view are built, since the QLocale() calls below take the
    // default.
    QLocale::setDefault(QLocale(locale));
    GridStoreWorld world(sceneNow());
    test::ShotFolder shots(QStringLiteral("grids-month"));
    Defaults &d = Defaults::standard();
    d.setValue(QString::fromLatin1(TesselTheme::key), theme);
    d.setValue(QStringLiteral("agenda.showDeclined"), true);
    Appearance::Scope appearance(dark);
    TesselTheme::activate(theme);
    WeatherForecast forecast;
    forecast.fetched = dateT(sceneNow());
    for (int i = 0; i < 7; ++i)
        forecast.days.append(WeatherDay{dateT(QDate(2026, 3, 11).addDays(i).startOfDay()), 14.0 + i, 4.0 + i,
                                        i % 2 ? QStringLiteral("cloud.fill") : QStringLiteral("sun.max.fill"),
                                        0.1 * i, std::nullopt, std::nullopt});
    WeatherStore::shared().setForecast(forecast);
    addScene(world);
    // With an exclusive end this runs from 30 March to 2 April, across the end of the month.
    world.add(GridEvent{"spring", "Spring break", QDate(2026, 3, 30).startOfDay(),
                        QDate(2026, 4, 3).startOfDay(), true, "home"});
    // 20 to 22 February is Friday to Sunday, so with Sunday first the event spans two rows, split
    // after Saturday.
    world.add(GridEvent{"feb", "Ski trip", QDate(2026, 2, 20).startOfDay(), QDate(2026, 2, 23).startOfDay(),
                        true, "home"});
    CalendarStore &store = world.store();
    store.syncPrefs();
    const QPalette palette = GridStoreWorld::palette(dark);
    // The board takes the row's own numbering, but the grid and the year view take Qt's, where
    // Sunday is 7: 1 becomes 7, 2 becomes 1, and 0 asks the locale.
    const Qt::DayOfWeek qtFirst = firstWeekday == 0 ? QLocale().firstDayOfWeek()
                                                    : Qt::DayOfWeek(firstWeekday == 1 ? 7 : firstWeekday - 1);

    // Declared after the world, so the view is destroyed before the store it was given.
    std::unique_ptr<QWidget> widget;
    if (view == QLatin1String("board") || view == QLatin1String("quarter")) {
        widget = std::make_unique<MonthBoard>(
            store, focus, firstWeekday, [](const Occurrence &) {}, [](const QDate &) {},
            view == QLatin1String("quarter") ? std::optional<int>(13) : std::nullopt);
    } else if (view.startsWith(QLatin1String("mini"))) {
        // Folded with Sunday first, the grid shows 8 to 14 March, so the dots of the 11th and 12th
        // fall in it and those of the 20th do not.
        MonthGrid::Dots dots;
        dots.insert("20260311", Agenda::Dots{{0x0A84FF, 0x34C759, 0xAF52DE}, 3});
        dots.insert("20260312", Agenda::Dots{{0x0A84FF}, 1});
        dots.insert("20260320", Agenda::Dots{{0x34C759, 0x0A84FF}, 2});
        widget = std::make_unique<MonthGrid>(
            focus, focus, view != QLatin1String("mini-folded"), dots, qtFirst,
            view == QLatin1String("mini-small") ? std::optional<int>(33) : std::nullopt, [](QDate) {},
            [](int) {});
    } else {
        const bool wide = view == QLatin1String("year-wide");
        widget = std::make_unique<YearView>(store, qtFirst, wide ? std::optional<QDate>(focus) : std::nullopt,
                                            wide, [](const QDate &) {});
    }
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    widget->resize(size);
    widget->show();
    // The cast gives null for the other views, which are not waited for. A year view is grabbed
    // only once loaded() holds, and the case fails if the time limit passes first.
    if (auto *year = qobject_cast<YearView *>(widget.get()))
        QVERIFY(QTest::qWaitFor([&] { return year->loaded(); }, tessel::test::mustComeMs));
    // Runs the event loop briefly so that pending layout and paint events are handled before the
    // grab.
    QTest::qWait(20);
    const QImage image = widget->grab().toImage();
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(image.save(shots.file(name + QStringLiteral(".png"))));
    // Today's blue shows in every view (the board's capsule, the mini month's disc, the year's ring).
    if (!name.startsWith(QLatin1String("board-5rows"))) // February does not hold today (11 March)
        QVERIFY2(monthShotShare(image, Theme::today().resolve(dark)) > 0, qPrintable(name));
    // The views' ink is drawn on their ground, not lost to it.
    QVERIFY2(monthShotShare(image, Theme::ground().resolve(dark)) > 0.1 || view.startsWith("mini") ||
                 view.startsWith("year"),
             qPrintable(name));
}

QTEST_MAIN(tst_MonthShots)
#include "tst_MonthShots.moc"
