/*
 * Draws the top bar, the search sheet and the sidebar in three looks and saves a picture of each
 * combination. Every picture gets its own world and store, then a host widget in the look, then
 * the part to show as the host's child; the grab comes after the window is exposed and settled.
 * The top bar and sidebar tests also fail when a child widget is cut off by its parent. Theme,
 * sidebar style, query and cloud fixture are process-wide, so they are set before the widget is
 * built and cleared after each test.
 */
#include "ChromeWeek.h"
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/home/HomeWorld.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/shell/MiniMonthStrip.h"
#include "calendar/shell/SearchScope.h"
#include "calendar/shell/SearchState.h"
#include "calendar/shell/SearchView.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/shell/WideBar.h"
#include "calendar/shell/WideBarShot.h"
#include "calendar/shell/WideSidebar.h"
#include "calendar/store/CloudFill.h"
#include "calendar/understanding/MorningBriefCard.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;
using test::writeChromeWeek;

namespace {
// The name goes into the file names, the theme is the id to activate, and dark chooses the host's
// palette.
struct ChromeLook
{
    const char *name;
    const char *theme;
    bool dark;
};
const QList<ChromeLook> chromeLooks{{"classic-light", "classic", false},
                                    {"classic-dark", "classic", true},
                                    {"midnight-dark", "midnight", true}};

// A window-coloured host in a look, as the calendar window paints it.
std::unique_ptr<QWidget> chromeHost(const ChromeLook &look, QSize size)
{
    // The theme is both saved and activated, so the stored choice and the active one agree. This
    // must come before the widgets are built.
    Defaults::standard().setValue(QString::fromLatin1(TesselTheme::key), QString::fromLatin1(look.theme));
    TesselTheme::activate(QString::fromLatin1(look.theme));
    // The host owns what is later parented to it. Callers create it after the world, so it is
    // destroyed first, while the store its children use still exists.
    auto host = std::make_unique<QWidget>();
    host->setPalette(TesselCalendarWindow::themePalette(look.dark));
    host->setAutoFillBackground(true);
    host->resize(size);
    return host;
}

// Every visible child lies inside its parent: nothing is cut off at an edge. The mini month's strip
// slides its pages past its edges: at rest the shown page fills it exactly and its neighbours lie
// wholly outside, so no part of one shows.
QStringList clipped(const QWidget *root)
{
    // Each widget is compared with its direct parent only; as the search covers all descendants,
    // the chain reaches up to the root. An empty list means nothing is cut off.
    QStringList out;
    for (const QWidget *child : root->findChildren<QWidget *>()) {
        // A child that is a window of its own has its geometry in screen coordinates, which cannot
        // be compared with its parent's rectangle.
        if (!child->isVisibleTo(root) || child->isWindow()) continue;
        const QWidget *parent = child->parentWidget();
        // Content in a scroll area may rightly be larger than the part that shows.
        if (qobject_cast<const QAbstractScrollArea *>(parent) ||
            parent->objectName() == "qt_scrollarea_viewport")
            continue;
        // With a strip 280 wide, a page at x 0 that fills it passes and so does its neighbour at x
        // 280, but a page stopped at x 10 fails, being neither.
        const bool inside =
            qobject_cast<const MiniMonthStrip *>(parent)
                ? child->geometry() == parent->rect() || !parent->rect().intersects(child->geometry())
                : parent->rect().contains(child->geometry());
        if (!inside)
            out.append(QStringLiteral("%1 (%2) in %3 (%4)")
                           .arg(QString::fromLatin1(child->metaObject()->className()), child->objectName(),
                                QString::fromLatin1(parent->metaObject()->className()),
                                parent->objectName()));
    }
    return out;
}
} // namespace

class tst_ChromeShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    // Qt Test calls this after every test function, a failed one included, so no setting leaks
    // into the next pictures.
    void cleanup()
    {
        WideBarShot::query.reset();
        CloudFill::shared().setFixtureBehind(std::nullopt);
        for (const char *key :
             {TesselTheme::key, TesselTheme::sidebarKey, WideSidebar::noteDismissedKey, SearchScope::key})
            Defaults::standard().remove(QLatin1String(key));
        TesselTheme::activate(QString::fromLatin1(TesselTheme::defaultId));
    }
    void topBar();
    void topBarWithInlineResults();
    void searchSheet();
    void sidebar();

private:
    test::ShotFolder m_shots{QStringLiteral("tst_ChromeShots")};
};

// Three looks at four widths give twelve pictures, named like bar-classic-light-1200.png. The
// widths show how the bar makes do with less room.
void tst_ChromeShots::topBar()
{
    for (const ChromeLook &look : chromeLooks) {
        for (int width : {1200, 1000, 800, 560}) {
            HomeWorld world;
            world.makeStore();
            auto host = chromeHost(look, QSize(width, WideBar::barHeight));
            WideBar::Actions actions;
            actions.onAsk = [] {};
            auto *bar =
                new WideBar(*world.store, QStringLiteral("week"), 3, actions, 0, 0, nullptr, host.get());
            // The host has no layout, so the bar is placed by hand.
            bar->setGeometry(0, 0, width, WideBar::barHeight);
            host->show();
            QVERIFY(QTest::qWaitForWindowExposed(host.get(), tessel::test::mustComeMs));
            // Checked only once the window is exposed, when the children have their final places.
            QVERIFY2(clipped(bar).isEmpty(), qPrintable(clipped(bar).join(", ")));
            QVERIFY(host->grab().save(
                m_shots.file(QStringLiteral("bar-%1-%2.png").arg(QLatin1String(look.name)).arg(width))));
        }
    }
}

void tst_ChromeShots::topBarWithInlineResults()
{
    for (const ChromeLook &look : chromeLooks) {
        HomeWorld world;
        writeChromeWeek(world);
        world.makeStore();
        // Set before the bar is built, so that it comes up with this query. The host is taller
        // than the bar to leave room for the results below it.
        WideBarShot::query = QStringLiteral("test");
        auto host = chromeHost(look, QSize(1200, 520));
        WideBar::Actions actions;
        actions.onAsk = [] {};
        auto *bar = new WideBar(*world.store, QStringLiteral("week"), 0, actions, 0, 0, nullptr, host.get());
        bar->setGeometry(0, 0, 1200, WideBar::barHeight);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get(), tessel::test::mustComeMs));
        QTest::qWait(200);
        QVERIFY(host->grab().save(
            m_shots.file(QStringLiteral("bar-query-%1.png").arg(QLatin1String(look.name)))));
    }
}

void tst_ChromeShots::searchSheet()
{
    // Three cases in three looks give nine pictures. A case without a scope leaves the view's own
    // scope as it is.
    struct Case
    {
        const char *name;
        const char *query;
        std::optional<SearchScope> scope;
    };
    const QList<Case> cases{{"hint", "", std::nullopt},
                            {"results", "test", std::nullopt},
                            {"suggestion", "Hall", SearchScope::title}};
    for (const ChromeLook &look : chromeLooks) {
        for (const Case &c : cases) {
            HomeWorld world;
            writeChromeWeek(world);
            world.makeStore();
            auto host = chromeHost(look, SearchView::preferredSize);
            auto *view = new SearchView(*world.store, QString::fromLatin1(c.query), {}, host.get());
            view->setGeometry(QRect(QPoint(), SearchView::preferredSize));
            host->show();
            QVERIFY(QTest::qWaitForWindowExposed(host.get(), tessel::test::mustComeMs));
            // The scope is picked on the finished view, and the wait follows it, so the picture
            // shows the search in that scope and not its progress.
            if (c.scope) view->state().pickScope(*c.scope);
            QTRY_VERIFY(view->showing() != QStringLiteral("progress"));
            QTest::qWait(300);
            QVERIFY(host->grab().save(m_shots.file(
                QStringLiteral("search-%1-%2.png").arg(QLatin1String(c.name), QLatin1String(look.name)))));
        }
    }
}

// Three looks, three sidebar styles and two widths give eighteen pictures, each checked for
// cut-off children.
void tst_ChromeShots::sidebar()
{
    for (const ChromeLook &look : chromeLooks) {
        for (const char *style : {"shaded", "flat", "dark"}) {
            for (int width : {300, 340}) {
                HomeWorld world;
                writeChromeWeek(world);
                world.makeStore();
                // The fixture has to be in place before the merge, and both before the sidebar is
                // built. The merge spans one day either side of now, and its result is not used.
                CloudFill::shared().setFixtureBehind(CloudFill::AccountList{{"Work", 3}, {"Home", 1}});
                (void)CloudFill::shared().merge({}, {}, {}, world.now.addDays(-1), world.now.addDays(1),
                                                world.now);
                Defaults::standard().setValue(QLatin1String(TesselTheme::sidebarKey),
                                              QString::fromLatin1(style));
                auto host = chromeHost(look, QSize(width, 820));
                auto *side = new WideSidebar(*world.store, world.now, {}, {}, false, nullptr, host.get());
                side->setGeometry(0, 0, width, 820);
                host->show();
                QVERIFY(QTest::qWaitForWindowExposed(host.get(), tessel::test::mustComeMs));
                QTest::qWait(200);
                QVERIFY2(clipped(side).isEmpty(), qPrintable(clipped(side).join(", ")));
                // The look and style fill the first two places and the width the third, as in
                // sidebar-classic-light-flat-300.png.
                QVERIFY(
                    host->grab().save(m_shots.file(QStringLiteral("sidebar-%1-%2-%3.png")
                                                       .arg(QLatin1String(look.name), QLatin1String(style))
                                                       .arg(width))));
            }
        }
    }
}

QTEST_MAIN(tst_ChromeShots)
#include "tst_ChromeShots.moc"
