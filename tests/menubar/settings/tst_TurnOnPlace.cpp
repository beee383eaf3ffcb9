#include "kits/diagnostics/Stats.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/AlertsPage.h"
#include "menubar/settings/SettingsModel.h"
#include "menubar/settings/SettingsRoot.h"
#include "menubar/settings/TurnOnCard.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The Alerts tab of the Settings window under a pointer: the turn-on card coming or going moves
// nothing the pointer is on, so a person who clicks the alerts switch and clicks again at the same
// point clicks the same switch. Once the pointer has left the page, the tab takes its ordinary form:
// the card there exactly while alerts are off, and no empty room.
class tst_TurnOnPlace : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        CalendarFeed::shared().setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    }
    void cleanup()
    {
        AppState::shared().setMacOn(false);
        CalendarFeed::shared().setSignIn(SignIn::unknown());
        m_home.reset();
    }
    void theSwitchStaysUnderThePointer_data();
    void theSwitchStaysUnderThePointer();

private:
    std::unique_ptr<test::TempHome> m_home;
};

namespace {
QRect turnOnFrame(const QWidget *widget, const QWidget *window)
{
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

// The pointer at `at` of `root`, as the display server moves it: where the cursor is, and the move
// that tells the widgets under it.
void turnOnPointTo(SettingsRoot &root, const QPoint &at)
{
    QCursor::setPos(root.mapToGlobal(at));
    QTest::mouseMove(root.windowHandle(), at);
    QApplication::processEvents();
}

// The tab's column, top to bottom, of what shows: "turn-on" for the card, "room" for empty room kept
// in its place, "alerts" for the page.
QStringList turnOnColumn(QWidget *page)
{
    QList<std::pair<int, QString>> shown;
    for (QWidget *child : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isVisibleTo(page)) continue;
        if (qobject_cast<TurnOnCard *>(child)) shown.append({child->y(), QStringLiteral("turn-on")});
        if (child->objectName() == QLatin1String("turnOnRoom"))
            shown.append({child->y(), QStringLiteral("room")});
        if (qobject_cast<AlertsPage *>(child)) shown.append({child->y(), QStringLiteral("alerts")});
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &[y, name] : shown)
        out.append(name);
    return out;
}
} // namespace

void tst_TurnOnPlace::theSwitchStaysUnderThePointer_data()
{
    QTest::addColumn<bool>("onAtOpening"); // alerts on here when the tab opens
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("scrolled");            // how far the page is scrolled down
    QTest::addColumn<QStringList>("afterFirst");  // the column after the first click
    QTest::addColumn<QStringList>("afterSecond"); // and after the second
    const QStringList card{"turn-on", "alerts"};
    const QStringList room{"room", "alerts"};
    const QStringList none{"alerts"};
    // Alerts off, the card shown: the card goes and leaves its room; the second click brings it back
    // into that room.
    QTest::addRow("the card goes, then comes back") << false << 2 << 0 << room << card;
    QTest::addRow("the card goes, the page scrolled") << false << 2 << 60 << room << card;
    QTest::addRow("the card goes, once") << false << 1 << 0 << room << QStringList();
    // Alerts on, no card: the card waits for the pointer to leave; the second click wants it no more.
    QTest::addRow("the card would come, then not") << true << 2 << 0 << none << none;
    QTest::addRow("the card would come, the page scrolled") << true << 2 << 60 << none << none;
    QTest::addRow("the card would come, once") << true << 1 << 0 << none << QStringList();
}

void tst_TurnOnPlace::theSwitchStaysUnderThePointer()
{
    QFETCH(bool, onAtOpening);
    QFETCH(int, clicks);
    QFETCH(int, scrolled);
    QFETCH(QStringList, afterFirst);
    QFETCH(QStringList, afterSecond);
    AppState::shared().setMacOn(onAtOpening);
    SettingsModel model;
    model.setTab(SettingsTab::alerts);
    SettingsRoot root(model);
    // A short window, so that the page scrolls.
    root.resize(760, SettingsRoot::minHeight);
    root.show();
    QApplication::setActiveWindow(&root);
    QVERIFY(QTest::qWaitForWindowActive(&root, tessel::test::mustComeMs));
    QScrollBar *bar = root.scroller()->verticalScrollBar();
    QVERIFY2(bar->maximum() >= scrolled, qPrintable(QString::number(bar->maximum())));
    bar->setValue(scrolled);
    QApplication::processEvents();
    const QStringList alone{QStringLiteral("alerts")};
    const QStringList withCard{QStringLiteral("turn-on"), QStringLiteral("alerts")};
    QCOMPARE(turnOnColumn(root.page()), onAtOpening ? alone : withCard);

    // The switch as the page shows it now: each change builds the page's rows again.
    const auto alertsSwitch = [&root]() -> QAbstractButton * {
        for (Row *row : root.page()->findChildren<Row *>())
            if (row->isVisible() &&
                row->labelWidget()->text() == QLatin1String("Meeting alerts on this computer"))
                return qobject_cast<QAbstractButton *>(row->trailing());
        return nullptr;
    };
    QVERIFY(alertsSwitch());
    QCOMPARE(alertsSwitch()->isChecked(), onAtOpening);
    const QRect placed = turnOnFrame(alertsSwitch(), &root);
    const QRect view(root.scroller()->viewport()->mapTo(&root, QPoint(0, 0)),
                     root.scroller()->viewport()->size());
    QVERIFY2(view.contains(placed), "the switch is not wholly in sight");
    const QPoint at = placed.center();
    turnOnPointTo(root, at);
    QCOMPARE(root.childAt(at), alertsSwitch());

    bool on = onAtOpening;
    for (int click = 1; click <= clicks; ++click) {
        QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, at);
        on = !on;
        QCOMPARE(AppState::shared().macOn(), on);
        // The page's rows built again for the change.
        QTRY_VERIFY(alertsSwitch() && alertsSwitch()->isChecked() == on);
        QApplication::processEvents();
        const QRect now = turnOnFrame(alertsSwitch(), &root);
        const QString where = QStringLiteral("click %1: the switch at %2..%3, first at %4..%5")
                                  .arg(click)
                                  .arg(now.top())
                                  .arg(now.bottom())
                                  .arg(placed.top())
                                  .arg(placed.bottom());
        QVERIFY2(now == placed, qPrintable(where));
        QVERIFY2(root.childAt(at) == alertsSwitch(), qPrintable(where));
        QCOMPARE(turnOnColumn(root.page()), click == 1 ? afterFirst : afterSecond);
    }

    // The pointer goes up to the tab bar: the tab takes its ordinary form, the card there while alerts
    // are off, counted as shown when it comes.
    Stats::clearRecorded();
    const bool cardBefore = turnOnColumn(root.page()).contains(QStringLiteral("turn-on"));
    turnOnPointTo(root, turnOnFrame(root.tabBar(), &root).center());
    QCOMPARE(turnOnColumn(root.page()), on ? alone : withCard);
    QCOMPARE(Stats::recorded().count(QStringLiteral("funnel:onboarding:shown")), !on && !cardBefore ? 1 : 0);
    root.hide();
}

QTEST_MAIN(tst_TurnOnPlace)
#include "tst_TurnOnPlace.moc"
