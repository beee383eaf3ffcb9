/*
 * Paints a PanelView into an image for each data row, checks its size and corner colour, and saves
 * it as a PNG. The data function crosses layout, appearance and sign-in state, and the test turns
 * a row into settings, a fixed clock and a filled CalendarFeed before it builds the panel.
 * Settings, appearance and clock are process-wide, so they must be in place before the panel is
 * built and grabbed.
 */
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppState.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QImage>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// Renders the panel in both layouts, light and dark, signed in and in the three signed-out states, and
// checks that each picture is the panel's width and painted in the palette's ground.
class tst_PanelShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    void shots_data();
    void shots();
};

namespace {
// Ten minutes before the review below starts and after the standup has ended, so the picture holds
// a past, a coming and several later meetings.
QDateTime panelShotsNow()
{
    return test::clockWorldAt(2026, 12, 10, 10, 25);
}

QList<DayEvent> panelShotsEvents()
{
    const QDateTime day = test::clockWorldAt(2026, 12, 10, 0, 0);
    // Hours may pass 24 to reach the next day: at(24 + 14, 0) adds 38 hours to midnight of the
    // 10th and gives 14:00 on the 11th.
    const auto at = [&](int h, int m) { return day.addSecs(h * 3600 + m * 60); };
    // The list is not in time order (Sync at 11:00 follows Lunch at 12:00), and Sync overlaps the
    // review, which runs from 10:35 to 11:30.
    return {
        DayEvent{
            "allday", "Founders' Day", day, day.addDays(1), true, "Holidays", "#2E6B4F", std::nullopt, {}},
        DayEvent{"standup", "Standup", at(9, 0), at(9, 15), false, "Work", "#4A7BD0", std::nullopt, {}},
        DayEvent{"review",
                 "Design review with the platform team",
                 at(10, 35),
                 at(11, 30),
                 false,
                 "Work",
                 "#C9A468",
                 JoinLink{"https://meet.example.com/review", "Meet"},
                 {}},
        DayEvent{"lunch", "Lunch", at(12, 0), at(13, 0), false, "Home", "#2E6B4F", std::nullopt, {}},
        DayEvent{"sync", "Sync", at(11, 0), at(11, 30), false, "Work", "#B0413E", std::nullopt, {}},
        DayEvent{"late", "Planning", at(17, 0), at(18, 0), false, "Work", "#4A7BD0", std::nullopt, {}},
        DayEvent{
            "tomorrow", "Retro", at(24 + 14, 0), at(24 + 15, 0), false, "Work", "#8E5BB5", std::nullopt, {}},
    };
}
} // namespace

void tst_PanelShots::shots_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("signIn"); // 0 signed in, 1 needs sign-in, 2 signing in, 3 offline
    QTest::addColumn<bool>("alertsOn");
    for (const QString &layout : {QStringLiteral("timeline"), QStringLiteral("month")})
        for (const bool dark : {false, true}) {
            // Two layouts, two appearances and four states give 16 rows. Each tag is unique, which
            // matters because it becomes the picture's file name.
            QTest::addRow("%s %s signed in", qPrintable(layout), dark ? "dark" : "light")
                << layout << dark << 0 << false;
            QTest::addRow("%s %s needs sign-in", qPrintable(layout), dark ? "dark" : "light")
                << layout << dark << 1 << true;
            QTest::addRow("%s %s signing in", qPrintable(layout), dark ? "dark" : "light")
                << layout << dark << 2 << true;
            QTest::addRow("%s %s offline", qPrintable(layout), dark ? "dark" : "light")
                << layout << dark << 3 << true;
        }
}

void tst_PanelShots::shots()
{
    QFETCH(QString, layout);
    QFETCH(bool, dark);
    QFETCH(int, signIn);
    QFETCH(bool, alertsOn);
    test::TempHome home;
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), layout);
    Defaults::standard().setValue(QStringLiteral("alertsOnThisMac"), alertsOn);
    Appearance::shared().setOverride(dark);
    Clock::setForTests([] { return panelShotsNow(); });
    CalendarFeed feed;
    feed.setEvents(panelShotsEvents());
    // States 1 and 2 both use noKeyring here; what tells them apart is the signing-in flag set
    // below.
    if (signIn == 0)
        feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    else if (signIn == 3)
        feed.setSignIn(SignIn::offline(QStringLiteral("no network")));
    else
        feed.setSignIn(SignIn::noKeyring());
    feed.setSigningIn(signIn == 2);
    auto state = AppState::makeForTesting();
    // The panel is declared after the feed and the state it is given, so it is destroyed before
    // them.
    PanelView panel(feed, *state, [] {});
    panel.adjustSize();
    // grab() paints the widget without showing it. The image is measured in device pixels, so the
    // width check expects a scale factor of 1.
    const QImage shot = panel.grab().toImage();
    QCOMPARE(shot.width(), PanelView::panelWidth);
    QVERIFY(shot.height() > 200);
    // Theme::ground() has to be read while the row's appearance override still holds, so this
    // comes before the override is dropped.
    QCOMPARE(QColor(shot.pixel(1, 1)), Theme::ground());
    const test::ShotFolder shots(QStringLiteral("tst_PanelShots"));
    // The tag "month dark offline" is saved as "month-dark-offline.png".
    QVERIFY(shot.save(
        shots.file(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')) +
                   QStringLiteral(".png"))));
    Appearance::shared().setOverride(std::nullopt);
}

QTEST_MAIN(tst_PanelShots)
#include "tst_PanelShots.moc"
