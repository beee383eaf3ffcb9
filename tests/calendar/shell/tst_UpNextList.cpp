#include "calendar/shell/SidebarRow.h"
#include "calendar/shell/UpNextList.h"

#include <QScrollArea>
#include <QTest>
#include <QTimeZone>

using namespace tessel::calendar;

namespace {
const QTimeZone upNextZone("Europe/Berlin");

// Two weeks of days with `perDay` half-hour meetings each, titled by day and hour; today first.
QList<UpNext::Day> busyDays(const QDateTime &today, int perDay, const QString &prefix)
{
    QList<UpNext::Day> days;
    for (int d = 0; d < UpNext::days; ++d) {
        UpNext::Day day;
        day.day = today.addDays(d);
        for (int i = 0; i < perDay; ++i) {
            Occurrence o;
            o.id = QStringLiteral("%1-%2-%3").arg(prefix).arg(d).arg(i);
            o.eventID = o.id;
            o.title = QStringLiteral("%1 %2.%3").arg(prefix).arg(d).arg(i);
            o.start = day.day.addSecs(8 * 3600 + i * 1800);
            o.end = o.start.addSecs(1800);
            o.calendarID = QStringLiteral("work");
            o.calendarTitle = QStringLiteral("Work");
            o.colorHex = 0x3478f6;
            day.timed.append(o);
        }
        days.append(day);
    }
    return days;
}

QStringList titles(const UpNextList &list)
{
    QStringList out;
    for (const SidebarRow *row : list.rows())
        out.append(row->occurrence().title);
    return out;
}

QStringList expectedTitles(const QList<UpNext::Day> &days)
{
    QStringList out;
    for (const UpNext::Day &day : days)
        for (const Occurrence &o : day.timed)
            out.append(o.title);
    return out;
}
} // namespace

class tst_UpNextList : public QObject
{
    Q_OBJECT
private slots:
    void aBusyFortnightFillsOverSeveralTurns();
    void aNewListDropsTheRowsOfTheOldOneStillToCome();
    void aStartOrEndRedrawsItsRowsInPlace();
};

void tst_UpNextList::aBusyFortnightFillsOverSeveralTurns()
{
    const QDateTime today(QDate(2026, 3, 9), QTime(0, 0), upNextZone);
    const QDateTime now(QDate(2026, 3, 9), QTime(7, 0), upNextZone);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto *list = new UpNextList({});
    scroll.setWidget(list);
    scroll.resize(300, 800);
    scroll.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll, tessel::test::mustComeMs));

    const QList<UpNext::Day> days = busyDays(today, 20, QStringLiteral("Sync"));
    list->setDays(days, now);
    // The first screenful comes at once, today's header on top; the rest follows on later turns.
    QCOMPARE(list->rows().size(), qsizetype(UpNextList::batchRows));
    QVERIFY(list->building());
    QVERIFY(!list->headers().isEmpty());
    QCOMPARE(titles(*list), expectedTitles(days).mid(0, UpNextList::batchRows));

    QTRY_VERIFY_WITH_TIMEOUT(!list->building(), 20000);
    QCOMPARE(titles(*list), expectedTitles(days));
    QCOMPARE(list->headers().size(), qsizetype(UpNext::days));
    // In the column in the same order, top to bottom, every row shown.
    QTRY_VERIFY_WITH_TIMEOUT(list->rows().constLast()->isVisible(), 20000);
    int lastY = -1;
    for (const SidebarRow *row : list->rows()) {
        QVERIFY2(row->y() > lastY, qPrintable(row->occurrence().title));
        lastY = row->y();
    }
}

void tst_UpNextList::aNewListDropsTheRowsOfTheOldOneStillToCome()
{
    const QDateTime today(QDate(2026, 3, 9), QTime(0, 0), upNextZone);
    const QDateTime now(QDate(2026, 3, 9), QTime(7, 0), upNextZone);
    UpNextList list({});
    list.resize(300, 800);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, tessel::test::mustComeMs));

    list.setDays(busyDays(today, 20, QStringLiteral("Old")), now);
    QVERIFY(list.building());
    const QList<UpNext::Day> fresh = busyDays(today, 3, QStringLiteral("New"));
    list.setDays(fresh, now);
    QTRY_VERIFY_WITH_TIMEOUT(!list.building(), 20000);
    // Let any batch the old list had asked for run: it must add nothing.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(titles(list), expectedTitles(fresh));
    QCOMPARE(list.findChildren<SidebarRow *>().size(), expectedTitles(fresh).size());
}

void tst_UpNextList::aStartOrEndRedrawsItsRowsInPlace()
{
    const QDateTime today(QDate(2026, 3, 9), QTime(0, 0), upNextZone);
    const auto at = [&today](int day, int hour, int minute, int second) {
        return QDateTime(today.date().addDays(day), QTime(hour, minute, second), upNextZone);
    };
    UpNextList list({});
    list.resize(300, 800);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list, tessel::test::mustComeMs));
    const QList<UpNext::Day> days = busyDays(today, 20, QStringLiteral("Sync"));
    list.setDays(days, at(0, 7, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!list.building(), 20000);
    const QList<SidebarRow *> rows = list.rows();
    SidebarRow *first = rows.at(0);
    SidebarRow *second = rows.at(1);
    const QString firstSpan = first->timeText();
    const QString secondSpan = second->timeText();
    QTRY_VERIFY_WITH_TIMEOUT(first->isVisible() && first->height() > 0, 20000);
    const int restingHeight = first->height();
    second->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(second->hasFocus(), 20000);

    // 8:00:30: the first meeting runs; its row says so and grows its band, the rest stay as they were.
    list.setDays(days, at(0, 8, 0, 30));
    QCOMPARE(list.rows(), rows);
    QVERIFY(first->running());
    QVERIFY(first->timeText().startsWith(QStringLiteral("Now, until ")));
    QVERIFY(!second->running());
    QCOMPARE(second->timeText(), secondSpan);
    QTRY_VERIFY_WITH_TIMEOUT(first->height() > restingHeight, 20000);
    QVERIFY(second->hasFocus());

    // 8:30:30: the first has ended and the second runs; the focus stays on the second.
    list.setDays(days, at(0, 8, 30, 30));
    QCOMPARE(list.rows(), rows);
    QVERIFY(!first->running());
    QCOMPARE(first->timeText(), firstSpan);
    QVERIFY(second->running());
    QVERIFY(second->hasFocus());
    QTRY_COMPARE_WITH_TIMEOUT(first->height(), restingHeight, 20000);

    // Rows still to be made when the time moves on are made at the new time.
    list.setDays(busyDays(today, 20, QStringLiteral("Next")), at(0, 7, 0, 0));
    QVERIFY(list.building());
    list.setDays(busyDays(today, 20, QStringLiteral("Next")), at(2, 8, 0, 30));
    QTRY_VERIFY_WITH_TIMEOUT(!list.building(), 20000);
    QStringList running;
    for (const SidebarRow *row : list.rows())
        if (row->running()) running.append(row->occurrence().title);
    QCOMPARE(running, QStringList({QStringLiteral("Next 2.0")}));
}

QTEST_MAIN(tst_UpNextList)
#include "tst_UpNextList.moc"
