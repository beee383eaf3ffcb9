#include "calendar/detail/EventContextMenu.h"

#include <QTest>

#include <ctime>

using namespace tessel::calendar;

namespace {
QDateTime menuAt(int d, int h, int m = 0)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, m), Qt::LocalTime);
}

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
};

void tst_EventContextMenu::initTestCase()
{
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
    QTest::addRow("all-day first, then by start, places in brackets")
        << QList<Occurrence>{menuOcc("Lunch", menuAt(11, 12), menuAt(11, 13), false, QStringLiteral("Cafe")),
                             menuOcc("Standup", menuAt(11, 9), menuAt(11, 9, 15)),
                             menuOcc("Holiday", menuAt(11, 0), menuAt(11, 23, 59), true)}
        << date + "\nAll day  Holiday\n9 to 9:15 AM  Standup\n12 to 1 PM  Lunch (Cafe)";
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
    QCOMPARE(menu.actions().size(), 1);
    QCOMPARE(menu.actions().first()->text(), QStringLiteral("Get Info"));
    menu.actions().first()->trigger();
    QCOMPARE(opened, 1);
}

QTEST_MAIN(tst_EventContextMenu)
#include "tst_EventContextMenu.moc"
