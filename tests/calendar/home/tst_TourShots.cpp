/*
 * Renders the calendar window and its medium bar to PNG files, in a light and a dark look, for
 * people to look at. Each test builds a fresh world per look, sets the theme defaults, drives the
 * shared tour or the home state into a position, lets the event loop run and saves a picture. The
 * pictures are not compared with stored ones: a test fails on a missing widget, a card out of
 * bounds or a file that can't be saved. Tour, defaults and overrides are process-wide, so each
 * pass or test has to undo what would leak into the next.
 */
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/home/GlassCircle.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/MediumBar.h"
#include "calendar/home/MediumLayout.h"
#include "calendar/home/Tour.h"
#include "calendar/home/TourCard.h"
#include "calendar/home/TourOverlay.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/RootView.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/shell/WindowTestWorld.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/Defaults.h"
#include "platform/MotionPreference.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QJsonArray>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::HomeWorld;

namespace {
struct TourLook
{
    // Ends the picture's file name, so it must differ between looks or one look overwrites the
    // other.
    const char *name;
    const char *theme;
    const char *appearance;
};
const QList<TourLook> tourLooks{{"classic-light", "classic", "light"}, {"midnight-dark", "midnight", "dark"}};

// The calendar window on the fixture calendar at a size in a look, the walkthrough closed.
struct TourShotWindow
{
    // The window member is already constructed when this body runs, so the overrides and the theme
    // land between its construction and show().
    TourShotWindow(const TourLook &look, QSize size)
    {
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
        MotionPreference::setOverrideForTests(true);
        Defaults::standard().setValue(QStringLiteral("theme.id"), QString::fromLatin1(look.theme));
        Defaults::standard().setValue(QStringLiteral("appearance"), QString::fromLatin1(look.appearance));
        window.resize(size);
        window.show();
    }
    // This body runs before the window member is destroyed, so the shared tour closes while its
    // overlay can still exist. The next window then starts with no step set.
    ~TourShotWindow()
    {
        Tour::shared().setIndex(std::nullopt);
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        MotionPreference::setOverrideForTests(std::nullopt);
    }
    // Null as long as the root's content is not a HomeView, which is why callers wait on it with
    // QTRY_VERIFY before using it.
    HomeView *home() const { return qobject_cast<HomeView *>(window.root()->content()); }
    TesselCalendarWindow window;
};

// Grabbing a widget leaves out other top-level windows, so visible popovers are painted on top at
// their offset from the window. With the window at (300, 200) and a popover at (340, 220), it
// lands at (40, 20).
QImage tourPicture(QWidget &window)
{
    QImage picture = window.grab().toImage();
    QPainter painter(&picture);
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *popover = qobject_cast<CMPopover *>(top); popover && popover->isVisible())
            painter.drawImage(popover->pos() - window.pos(), popover->grab().toImage());
    return picture;
}
} // namespace

class tst_TourShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        HomeWorld::setUpProcess();
        HomeView::install();
    }
    // Qt Test runs this after each test function, even one that a failed check ended early, so the
    // saved view, the sidebar setting and the platform override don't reach the next test.
    void cleanup()
    {
        for (const char *key : {HomeState::wideViewKey, HomeState::sidebarKey})
            Defaults::standard().remove(QString::fromLatin1(key));
        HomeState::overridePlatformForTests(std::nullopt);
    }
    void walkthroughSteps();
    void mediumLayout();
    void mediumBarWithABadge();

private:
    test::ShotFolder m_shots{QStringLiteral("tst_TourShots")};
};

// Saves six pictures per look: five steps, then step 3 again with a note.
void tst_TourShots::walkthroughSteps()
{
    for (const TourLook &look : tourLooks) {
        // Declared before the window so that it is destroyed after it.
        HomeWorld world;
        FixtureCalendar::overrideOn(true);
        TourShotWindow shot(look, QSize(1280, 800));
        QTRY_VERIFY(shot.home() && shot.home()->wideLayout());
        QTRY_VERIFY(shot.home()->store().loaded());
        TourOverlay *overlay = shot.home()->tourOverlay();
        QVERIFY(overlay);
        // Catches a tour that opened by itself or stayed open from the previous look.
        QVERIFY(!Tour::shared().index());
        QTest::qWait(300);
        for (int step : {0, 3, 7, 13, 14}) {
            Tour::shared().setIndex(step);
            QTest::qWait(150);
            // The card stands inside the window, clear of its edges.
            const QRect card = overlay->card()->geometry();
            // contains() also accepts a card flush with an edge: a right() of 1279 passes, 1280
            // fails.
            QVERIFY2(QRect(0, 0, 1280, 800).contains(card), qPrintable(QStringLiteral("step %1").arg(step)));
            QVERIFY(tourPicture(shot.window)
                        .save(m_shots.file(QStringLiteral("tour-%1-%2.png").arg(step).arg(look.name))));
        }
        // Step 3 with the note field open and a note in it.
        Tour::shared().setIndex(3);
        // The loop leaves the tour at step 14, so step 3 is set again first. The open note field
        // can change the card's size, hence the second bounds check below.
        overlay->card()->needsChange()->click();
        overlay->card()->note()->setPlainText(
            QStringLiteral("The circle could be a touch lighter in dark mode."));
        QTest::qWait(150);
        QVERIFY(QRect(0, 0, 1280, 800).contains(overlay->card()->geometry()));
        QVERIFY(
            tourPicture(shot.window).save(m_shots.file(QStringLiteral("tour-3-note-%1.png").arg(look.name))));
    }
}

// Saves five pictures per look and size. They build on each other in one window, so the order of
// the state changes decides what each one shows.
void tst_TourShots::mediumLayout()
{
    for (const TourLook &look : tourLooks) {
        struct Case
        {
            QSize size;
            qreal inset;
            const char *name;
        };
        for (const Case &c :
             {Case{QSize(700, 1000), 60, "700x1000-inset"}, Case{QSize(860, 640), 0, "860x640"}}) {
            // Set before the window exists, so its first layout already sees this platform and
            // inset.
            HomeState::overridePlatformForTests(
                HomeState::PlatformOverride{HomeLayout::Platform{false, false, std::nullopt}, c.inset});
            HomeWorld world;
            FixtureCalendar::overrideOn(true);
            TourShotWindow shot(look, c.size);
            QTRY_VERIFY(shot.home() && shot.home()->mediumLayout());
            QTRY_VERIFY(shot.home()->store().loaded());
            MediumLayout *medium = shot.home()->mediumLayout();
            QTest::qWait(300);
            // A failed QVERIFY in here returns from the lambda only: the failure is recorded and
            // the remaining pictures are still taken. Names come out like
            // medium-860x640-closed-classic-light.png.
            const auto save = [&](const QString &what) {
                QVERIFY(
                    tourPicture(shot.window)
                        .save(m_shots.file(QStringLiteral("medium-%1-%2-%3.png")
                                               .arg(QLatin1String(c.name), what, QLatin1String(look.name)))));
            };
            save(QStringLiteral("closed"));
            // The popover may appear only after a turn of the event loop, and tourPicture() paints
            // it only once it is visible.
            medium->bar()->scopeMenu()->setOpen(true);
            QTRY_VERIFY(medium->bar()->scopeMenu()->popover());
            QTest::qWait(100);
            save(QStringLiteral("scope-menu"));
            // Closed first, or the popover would be painted into the sidebar picture too.
            medium->bar()->scopeMenu()->setOpen(false);
            shot.home()->state().setMediumSidebar(true);
            QTRY_VERIFY(medium->sidebar() && medium->sidebar()->isVisible());
            QTest::qWait(300);
            save(QStringLiteral("sidebar"));
            // The sidebar stays open here, so this picture shows both.
            shot.home()->state().setEntryOpen(true);
            QTest::qWait(200);
            save(QStringLiteral("sidebar-entry"));
            // Both are closed again so that the year picture shows neither.
            shot.home()->state().setMediumSidebar(false);
            shot.home()->state().setEntryOpen(false);
            shot.home()->state().setWideView(QStringLiteral("year"));
            QTest::qWait(200);
            save(QStringLiteral("year"));
        }
    }
}

// Shows the bar alone in a plain frame, with invitations and an account to reconnect coming from
// fake replies.
void tst_TourShots::mediumBarWithABadge()
{
    for (const TourLook &look : tourLooks) {
        HomeWorld world;
        test::WindowWorld web;
        // The session expires an hour after the world's own clock, so it is still valid when the
        // store loads.
        web.seedSession(QStringLiteral("sess"), HandledSync::expiryText(web.nowSeconds() + 3600));
        QJsonArray rows;
        for (int i = 1; i <= 3; ++i)
            rows.append(QJsonObject{{"id", QStringLiteral("e%1").arg(i)},
                                    {"calendarId", "c"},
                                    {"title", QStringLiteral("Invite %1").arg(i)},
                                    {"start", "2026-03-20T15:00:00Z"},
                                    {"reply", true}});
        // Both replies have to be registered before invites.load() asks for them.
        web.web.on("GET", QStringLiteral("/api/calendar/suite"),
                   test::FakeReply::json(QJsonDocument(QJsonObject{{"invites", rows}}).toJson()));
        web.web.on("GET", QStringLiteral("/api/calendar/accounts"),
                   test::FakeReply::json(R"({"extra":[{"account":"a@example.com","needsReconnect":true}]})"));
        InviteStore invites({});
        Defaults::standard().setValue(QStringLiteral("theme.id"), QString::fromLatin1(look.theme));
        Defaults::standard().setValue(QStringLiteral("appearance"), QString::fromLatin1(look.appearance));
        // Holds a pointer to the invite store, which is therefore declared earlier and outlives
        // it.
        HomeState state(world.makeStore(), &invites);
        QWidget frame;
        // A bare QWidget gets no theme from the calendar window, so the frame takes the palette
        // itself and fills its background with it.
        frame.setPalette(
            TesselCalendarWindow::themePalette(QLatin1String(look.appearance) == QLatin1String("dark")));
        frame.setAutoFillBackground(true);
        frame.resize(860, 100);
        // Declared after its parent frame, so it is destroyed first and the frame never tries to
        // delete a stack object.
        MediumBar bar(state, &frame);
        bar.setGeometry(0, 0, 860, 100);
        frame.show();
        bool done = false;
        // Loads with the bar already on screen, so the bar has to pick up the result while shown.
        // The wait allows 15 seconds instead of the default five.
        invites.load([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 15000);
        QVERIFY(bar.notificationsButton()->isVisible());
        QTest::qWait(50);
        QVERIFY(frame.grab().save(m_shots.file(QStringLiteral("medium-bar-badge-%1.png").arg(look.name))));
    }
}

QTEST_MAIN(tst_TourShots)
#include "tst_TourShots.moc"
