#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/EventRow.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppState.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::menubar;

// The menu bar panel drawn from the feed's demo data: the sample meeting comes first, 96 seconds ahead.
class tst_DemoPanel : public QObject
{
    Q_OBJECT
private slots:
    void panelShowsTheDemoMeetings();
};

void tst_DemoPanel::panelShowsTheDemoMeetings()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    test::TempHome home;
    const QDateTime now(QDate(2026, 11, 28), QTime(9, 0), Qt::LocalTime);
    Clock::setForTests([now] { return now; });
    CalendarFeed feed;
    feed.setDemo(true);
    feed.start();
    QCOMPARE(feed.events().size(), 6);
    // start() reads the real clock; the render pins both to the same moment.
    feed.loadDemo(now);
    auto state = AppState::makeForTesting();
    // The month layout lists the picked day (today) in the agenda's event rows.
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), QStringLiteral("month"));
    Clock::setForTests([now] { return now; });
    PanelView panel(feed, *state, {});
    panel.adjustSize();
    const QList<EventRow *> rows = panel.findChildren<EventRow *>();
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first()->title(), QStringLiteral("TEST: Sample meeting"));
    QCOMPARE(feed.events().at(1).start, now.addSecs(96));
    // The all-day "TEST: Out of office" is not a row of the panel's list.
    for (const EventRow *row : rows)
        QVERIFY(row->title() != QStringLiteral("TEST: Out of office"));
    const QImage shot = panel.grab().toImage();
    QVERIFY(!shot.isNull());
    const test::ShotFolder shots(QStringLiteral("tst_DemoPanel"));
    QVERIFY(shot.save(shots.file(QStringLiteral("demo-panel.png"))));
    Clock::setForTests({});
}

QTEST_MAIN(tst_DemoPanel)
#include "tst_DemoPanel.moc"
