/*
 * Checks the menu shown for an event and the text and links behind it: which rows appear for which
 * place and event id, the copied wording of a day or an event, the choice of a meeting link, and
 * what the rows do when triggered. Occurrences are built in memory, without a calendar folder, and
 * go straight to EventContextMenu or its static helpers. The expected strings depend on the time
 * zone and locale that initTestCase() sets first. Opened addresses end in a recorder, while hiding
 * goes through the process-wide HiddenEvents and Notice, whose undo the last test runs.
 */
#include "calendar/detail/EventContextMenu.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CloudFill.h"
#include "support/TempHome.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>

#include <ctime>

using namespace tessel::calendar;

namespace {
// Local time, so it means Berlin only once initTestCase() has set TZ. The _data functions run
// after that and can use it too.
QDateTime menuAt(int d, int h, int m = 0)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, m), Qt::LocalTime);
}

// Leaves eventID empty, so a menu for this occurrence has no Hide row until a test sets one. A
// `place` of nullopt means no place, which is not the same as a place that is set but empty.
Occurrence menuOcc(const QString &title, const QDateTime &start, const QDateTime &end, bool allDay = false,
                   const std::optional<QString> &place = std::nullopt)
{
    Occurrence o;
    o.id = title;
    o.title = title;
    o.start = start;
    o.end = end;
    o.isAllDay = allDay;
    o.location = place;
    return o;
}
} // namespace

class tst_EventContextMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void dayText_data();
    void dayText();
    void getInfoOpens();
    void rows_data();
    void rows();
    void callLink_data();
    void callLink();
    void text_data();
    void text();
    void directionsOpenTheMapsSite();
    void hideAndUndoReloadTwice();

private:
    // One home for the whole class, not a new one for each test, so whatever a test stores stays
    // for those after it. The hiding test takes its entry out again by running the undo.
    tessel::test::TempHome m_home;
};

// Records the addresses the menu opens.
class MenuUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Called by name through setUrlHandler(), so its name and its single QUrl argument have to
    // stay as they are.
    void open(const QUrl &url) { opened.append(url); }
};

void tst_EventContextMenu::initTestCase()
{
    // tzset() makes the C library read the new TZ. The locale is fixed as well, because the
    // expected texts hold English day names and AM/PM times.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_EventContextMenu::dayText_data()
{
    QTest::addColumn<QList<Occurrence>>("items");
    QTest::addColumn<QString>("text");
    const QString date = QStringLiteral("Wednesday, March 11, 2026");
    QTest::addRow("an empty day") << QList<Occurrence>{} << date + "\nNothing scheduled";
    QTest::addRow("an all-day-only day")
        << QList<Occurrence>{menuOcc("Offsite", menuAt(11, 0), menuAt(11, 23, 59), true)}
        << date + "\nAll day  Offsite";
    // Given as Lunch, Standup, Holiday and expected as Holiday, Standup, Lunch, so the text cannot
    // simply follow the input order. Both ends of "9 to 9:15 AM" share one AM.
    QTest::addRow("all-day first, then by start, places in brackets")
        << QList<Occurrence>{menuOcc("Lunch", menuAt(11, 12), menuAt(11, 13), false, QStringLiteral("Cafe")),
                             menuOcc("Standup", menuAt(11, 9), menuAt(11, 9, 15)),
                             menuOcc("Holiday", menuAt(11, 0), menuAt(11, 23, 59), true)}
        << date + "\nAll day  Holiday\n9 to 9:15 AM  Standup\n12 to 1 PM  Lunch (Cafe)";
    // The place is set but empty, and it must not leave a pair of empty brackets behind the title.
    QTest::addRow("an empty place adds nothing")
        << QList<Occurrence>{menuOcc("Call", menuAt(11, 15), menuAt(11, 16), false, QString())}
        << date + "\n3 to 4 PM  Call";
}

void tst_EventContextMenu::dayText()
{
    QFETCH(QList<Occurrence>, items);
    QFETCH(QString, text);
    QCOMPARE(EventContextMenu::dayText(QDate(2026, 3, 11), items), text);
}

void tst_EventContextMenu::getInfoOpens()
{
    int opened = 0;
    EventContextMenu menu(
        menuOcc("Lunch", menuAt(11, 12), menuAt(11, 13)), [&] { ++opened; }, [] {});
    // The row is taken by position, which also fixes Get Info as the first one. The first callback
    // given to the menu opens the card, the second reloads.
    QCOMPARE(menu.actions().first()->text(), QStringLiteral("Get Info"));
    menu.actions().first()->trigger();
    QCOMPARE(opened, 1);
}

namespace {
// A separator becomes "-", so comparing the lists checks where the dividing lines stand as well as
// the wording.
QStringList menuTitles(const QMenu &menu)
{
    QStringList out;
    for (const QAction *action : menu.actions())
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

QAction *menuAction(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}
} // namespace

void tst_EventContextMenu::rows_data()
{
    QTest::addColumn<std::optional<QString>>("place");
    QTest::addColumn<QString>("eventID");
    QTest::addColumn<QStringList>("titles");
    const QString hide = QStringLiteral("Hide on This computer");
    QTest::addRow("a room, an event") << std::optional<QString>(QStringLiteral("Room 4")) << "work:a.ics"
                                      << QStringList{"Get Info", "Get Directions", "-", "Copy as Text", hide};
    // The scheme is in capitals, and the place must still be seen as a web address, for which
    // directions make no sense.
    QTest::addRow("a web address in capitals")
        << std::optional<QString>(QStringLiteral("HTTPS://example.com/x")) << "work:a.ics"
        << QStringList{"Get Info", "-", "Copy as Text", hide};
    // For a meeting link, Join Call stands where a room would have Get Directions.
    QTest::addRow("a meeting link") << std::optional<QString>(QStringLiteral("https://zoom.us/j/1"))
                                    << "work:a.ics"
                                    << QStringList{"Get Info", "Join Call", "-", "Copy as Text", hide};
    // Without an event id there is nothing to remember as hidden, so the Hide row is left out.
    QTest::addRow("no place, no event id")
        << std::optional<QString>() << "" << QStringList{"Get Info", "-", "Copy as Text"};
    QTest::addRow("an empty place") << std::optional<QString>(QString()) << ""
                                    << QStringList{"Get Info", "-", "Copy as Text"};
}

void tst_EventContextMenu::rows()
{
    QFETCH(std::optional<QString>, place);
    QFETCH(QString, eventID);
    QFETCH(QStringList, titles);
    Occurrence o = menuOcc("Sync", menuAt(11, 10), menuAt(11, 11), false, place);
    o.eventID = eventID;
    EventContextMenu menu(o, {}, {});
    QCOMPARE(menuTitles(menu), titles);
}

void tst_EventContextMenu::callLink_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("feedLink");
    QTest::addColumn<QString>("link");
    QTest::addRow("the second link is the meeting")
        << "See https://example.com/agenda and https://zoom.us/j/42"
        << ""
        << "https://zoom.us/j/42";
    // Both links are meetings here, so the row shows which source comes first: the feed's link
    // beats the one in the place.
    QTest::addRow("the feed's meeting link wins") << "https://zoom.us/j/42"
                                                  << "https://meet.google.com/abc-defg-hij"
                                                  << "https://meet.google.com/abc-defg-hij";
    // "zoom" somewhere in the host is not enough. ZOOM.example.org is a host of example.org, so no
    // link is found.
    QTest::addRow("no meeting host in any case") << "https://ZOOM.example.org/j/1"
                                                 << ""
                                                 << "";
    // The host comes back in lower case, as QUrl normalizes it, while the path /j/7 is kept.
    QTest::addRow("a host in capitals is still a meeting") << "https://ZOOM.US/j/7"
                                                           << ""
                                                           << "https://zoom.us/j/7";
}

void tst_EventContextMenu::callLink()
{
    QFETCH(QString, place);
    QFETCH(QString, feedLink);
    QFETCH(QString, link);
    const Occurrence o = menuOcc("Sync", menuAt(11, 10), menuAt(11, 11), false, place);
    CloudFill fill;
    QList<CloudFill::Row> rows;
    if (!feedLink.isEmpty()) {
        // The feed row repeats the occurrence's title, start and end, since the ids differ and
        // only these can tie the two together.
        CloudFill::Row row;
        row.id = QStringLiteral("r");
        row.title = o.title;
        row.start = o.start;
        row.end = o.end;
        row.meetLink = QUrl(feedLink);
        rows.append(row);
    }
    // The span given for the rows runs a day to either side of the start, so the event lies well
    // inside it.
    fill.set(rows, o.start.addDays(-1), o.start.addDays(1));
    const std::optional<QUrl> found = EventContextMenu::callLink(o, &fill);
    // No link reads as an empty string, which is what an empty `link` column expects.
    QCOMPARE(found ? found->toString() : QString(), link);
}

void tst_EventContextMenu::text_data()
{
    QTest::addColumn<Occurrence>("occurrence");
    QTest::addColumn<QString>("text");
    QTest::addRow("no place: two lines")
        << menuOcc("Lunch", menuAt(11, 12), menuAt(11, 13)) << "Lunch\nWednesday, March 11, 2026, 12 to 1 PM";
    QTest::addRow("an empty title starts with the when line")
        << menuOcc("", menuAt(11, 12), menuAt(11, 13), false, QStringLiteral("Cafe"))
        << "Wednesday, March 11, 2026, 12 to 1 PM\nCafe";
    // The place is set but empty, and the text must end after the second line with no blank third
    // one.
    QTest::addRow("all day") << menuOcc("Offsite", QDateTime(QDate(2026, 3, 11), QTime(0, 0)),
                                        QDateTime(QDate(2026, 3, 11), QTime(23, 59)), true, QString())
                             << "Offsite\nWednesday, March 11, 2026, all day";
}

void tst_EventContextMenu::text()
{
    QFETCH(Occurrence, occurrence);
    QFETCH(QString, text);
    QCOMPARE(EventContextMenu::text(occurrence), text);
}

void tst_EventContextMenu::directionsOpenTheMapsSite()
{
    MenuUrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    EventContextMenu menu(
        menuOcc("Sync", menuAt(11, 10), menuAt(11, 11), false, QStringLiteral("Café Müller")), {}, {});
    menuAction(menu, QStringLiteral("Get Directions"))->trigger();
    // Taken away before the checks: a failing QCOMPARE returns at once, and the handler would then
    // point at a recorder that no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(recorder.opened.size(), 1);
    // The place must be encoded as UTF-8 and spaces as %20: é is C3 A9 and ü is C3 BC.
    QCOMPARE(recorder.opened.at(0).query(QUrl::FullyEncoded), QStringLiteral("q=Caf%C3%A9%20M%C3%BCller"));
}

void tst_EventContextMenu::hideAndUndoReloadTwice()
{
    Occurrence o = menuOcc("Standup", menuAt(11, 9), menuAt(11, 10));
    // The id makes the Hide row appear, and it is also the key under which HiddenEvents keeps the
    // event.
    o.eventID = QStringLiteral("work:standup.ics");
    int reloads = 0;
    EventContextMenu menu(o, {}, [&reloads] { ++reloads; });
    menuAction(menu, QStringLiteral("Hide on This computer"))->trigger();
    QVERIFY(HiddenEvents::all().contains(o.eventID));
    QCOMPARE(reloads, 1);
    QCOMPARE(Notice::shared().text().value_or(QString()), QStringLiteral("Hidden: Standup"));
    QVERIFY(Notice::shared().hasUndo());
    // Undo must both remove the id and reload once more, so the count goes from 1 to 2 and the
    // event can show again.
    Notice::shared().runUndo();
    QVERIFY(!HiddenEvents::all().contains(o.eventID));
    QCOMPARE(reloads, 2);
    QCOMPARE(Notice::shared().text().value_or(QString()), QStringLiteral("Showing again: Standup"));
}

QTEST_MAIN(tst_EventContextMenu)
#include "tst_EventContextMenu.moc"
