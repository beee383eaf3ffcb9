#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/home/HomeView.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/home/Tour.h"
#include "calendar/home/TourCard.h"
#include "calendar/home/TourOverlay.h"
#include "calendar/home/WideLayout.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/NavCapsule.h"
#include "calendar/shell/WideBar.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/Defaults.h"
#include "support/XDesktop.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
// A shown, active window filled by a home view, launched with `arguments`.
struct TourKeyWindow
{
    TourKeyWindow(CalendarStore &store, const QStringList &arguments)
    {
        HomeView::setLaunchArgumentsForTests(arguments);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        home = new HomeView(store, &window);
        column->addWidget(home);
        window.resize(1280, 800);
        window.show();
        window.activateWindow();
    }
    ~TourKeyWindow()
    {
        Tour::shared().setIndex(std::nullopt);
        HomeView::setLaunchArgumentsForTests(std::nullopt);
        Defaults::standard().remove(QString::fromLatin1(HomeState::sidebarKey));
    }
    // Clicks through the X server where a person would, at a point of `widget`.
    static void click(QWidget *widget, QPoint at)
    {
        test::XDesktop::click(widget->mapToGlobal(at));
        QTest::qWait(200);
    }
    QWidget window;
    HomeView *home;
};
} // namespace

class gui_TourOverlay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void opensOnceAndClicksPassTheDim();
    void typedNoteIsSavedAtEachKey();
    void ringFollowsTheSidebar();
};

void gui_TourOverlay::opensOnceAndClicksPassTheDim()
{
    HomeWorld world;
    {
        TourKeyWindow w(world.makeStore(), {QStringLiteral("app")});
        QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
        // First launch: the walkthrough opens by itself at the welcome card.
        QTRY_COMPARE(Tour::shared().index(), std::optional<int>(0));
        TourOverlay *overlay = w.home->tourOverlay();
        QTRY_VERIFY(overlay && overlay->card()->isVisible());
        // Step 3 rings the day headers; the Today button under the dimming still works.
        Tour::shared().setIndex(3);
        QTRY_VERIFY(overlay->hole().has_value());
        w.home->state().setFocus(berlin(2026, 6, 1));
        QWidget *today = w.home->wideLayout()->bar()->nav()->todayButton();
        TourKeyWindow::click(today, today->rect().center());
        QTRY_COMPARE(w.home->state().focus().date(), QDate(2026, 3, 11));
        QCOMPARE(Tour::shared().index(), std::optional<int>(3));
        // A click on the card's text moves nothing beneath it and keeps the card.
        w.home->state().setFocus(berlin(2026, 6, 1));
        TourCard *card = overlay->card();
        TourKeyWindow::click(card, QPoint(card->width() / 2, 30));
        QCOMPARE(w.home->state().focus().date(), QDate(2026, 6, 1));
        // Next, then the close button with the mouse.
        ChromeButton *next = card->forward();
        TourKeyWindow::click(next, next->rect().center());
        QCOMPARE(Tour::shared().index(), std::optional<int>(4));
        ChromeButton *close = card->closeButton();
        TourKeyWindow::click(close, QPoint(2, 2));
        QCOMPARE(Tour::shared().index(), std::optional<int>());
        QVERIFY(!overlay->isVisible());
    }
    // The next launch: done, so it stays closed.
    TourKeyWindow again(*world.store, {QStringLiteral("app")});
    QVERIFY(QTest::qWaitForWindowExposed(&again.window, 60000));
    QTest::qWait(200);
    QCOMPARE(Tour::shared().index(), std::optional<int>());
}

void gui_TourOverlay::typedNoteIsSavedAtEachKey()
{
    HomeWorld world;
    TourKeyWindow w(world.makeStore(),
                    {QStringLiteral("app"), QStringLiteral("-tourStep"), QStringLiteral("6")});
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    QTRY_COMPARE(Tour::shared().index(), std::optional<int>(6));
    TourCard *card = w.home->tourOverlay()->card();
    QTRY_VERIFY(card->isVisible());
    TourKeyWindow::click(card->needsChange(), card->needsChange()->rect().center());
    QVERIFY(card->note()->isVisible());
    QTRY_VERIFY(card->note()->hasFocus());
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                  QStringLiteral("40"), QStringLiteral("Less gray")});
    QTRY_COMPARE(card->draft(), QStringLiteral("Less gray"));
    QCOMPARE(Tour::shared().notes().value(QStringLiteral("times")), QStringLiteral("Less gray"));
    // The digits typed into the note are text, not scope keys.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("3")});
    QTRY_COMPARE(card->draft(), QStringLiteral("Less gray3"));
    QCOMPARE(w.home->state().wideView(), QStringLiteral("week"));
}

void gui_TourOverlay::ringFollowsTheSidebar()
{
    HomeWorld world;
    TourKeyWindow w(world.makeStore(),
                    {QStringLiteral("app"), QStringLiteral("-tourStep"), QStringLiteral("3")});
    QVERIFY(QTest::qWaitForWindowActive(&w.window, 60000));
    TourOverlay *overlay = w.home->tourOverlay();
    QTRY_VERIFY(overlay && overlay->hole().has_value());
    const qreal withSidebar = overlay->hole()->left();
    // Ctrl+Alt+S hides the sidebar: the day headers move left and the ring with them.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    QTRY_VERIFY(!w.home->state().sidebarShown());
    QTRY_VERIFY(overlay->hole() && overlay->hole()->left() < withSidebar - 200);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+s")});
    QTRY_VERIFY(overlay->hole() && overlay->hole()->left() == withSidebar);
    // A window resize moves the ring too.
    const QRectF before = *overlay->hole();
    w.window.resize(1100, 760);
    QTRY_VERIFY(overlay->hole() && overlay->hole()->width() < before.width());
}

QTEST_MAIN(gui_TourOverlay)
#include "gui_TourOverlay.moc"
