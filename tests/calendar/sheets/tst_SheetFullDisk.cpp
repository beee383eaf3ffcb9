#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/EventInspector.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/RescheduleSheet.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetField.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "support/FullDisk.h"

#include <QTest>

TESSEL_PRIVATE_MOUNTS()

using namespace tessel;
using namespace tessel::calendar;

// The sheets on a real full disk: an edit in the inspector, a new event in the add sheet and a move in
// the reschedule sheet each stay open with the sentence that says the disk is full, and every file
// of the calendars stays byte for byte; leaving the inspector tries once more and says it in the notice.
class tst_SheetFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        CalendarWriter::setLaunchArguments(QStringList{});
    }
    void cleanup() { CalendarWriter::setLaunchArguments(std::nullopt); }
    void refusedWithTheSentence_data();
    void refusedWithTheSentence();
};

void tst_SheetFullDisk::refusedWithTheSentence_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("sentence");
    QTest::addRow("an edit in the inspector")
        << "inspector"
        << "The calendar did not take that change: The disk is full: the event “Long lunch” was not saved.";
    QTest::addRow("a new event in the add sheet")
        << "add"
        << "That calendar did not accept the event: The disk is full: the event “Dentist” was not saved.";
    QTest::addRow("a move in the reschedule sheet") << "reschedule"
                                                    << "The disk is full: the event “Lunch” was not saved.";
}

void tst_SheetFullDisk::refusedWithTheSentence()
{
    QFETCH(QString, sheet);
    QFETCH(QString, sentence);
    test::SheetWorld world;
    QVERIFY(world.ok);
    test::FullDisk disk(world.home.home());
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    CalendarStore store;
    QVERIFY(QTest::qWaitFor([&] { return store.loaded(); }, 20000));
    const EventRecord lunch = test::SheetWorld::eventTitled(store.eventStore(), QStringLiteral("Lunch"));
    QVERIFY(!lunch.eventID.isEmpty());
    QVERIFY(disk.fill());
    const QMap<QString, QByteArray> before = disk.files();

    if (sheet == QLatin1String("inspector")) {
        int closes = 0;
        auto inspector = std::make_unique<EventInspector>(
            store, CalendarStore::occurrence(lunch), false, [] {}, [&closes] { ++closes; });
        inspector->show();
        inspector->titleField()->setFocus();
        inspector->titleField()->selectAll();
        QTest::keyClicks(inspector->titleField(), QStringLiteral("Long lunch"));
        QTest::mouseClick(inspector->doneButton(), Qt::LeftButton);
        QCOMPARE(inspector->problem(), std::optional<QString>(sentence));
        QCOMPARE(closes, 0);
        QVERIFY(!inspector->saved());
        // Leaving tries once more; the person hears the same sentence in the notice.
        inspector->hide();
        QCOMPARE(Notice::shared().text(), std::optional<QString>(sentence));
    } else if (sheet == QLatin1String("add")) {
        int saved = 0;
        AddEventSheet add(
            store.eventStore(), QDate(2026, 3, 20), std::nullopt, std::nullopt, std::nullopt,
            [&saved] { ++saved; }, [] {});
        add.show();
        add.titleField()->setFocus();
        QTest::keyClicks(add.titleField(), QStringLiteral("Dentist"));
        QTest::mouseClick(add.addButton(), Qt::LeftButton);
        QCOMPARE(add.problem(), std::optional<QString>(sentence));
        QCOMPARE(saved, 0);
        QCOMPARE(add.titleText(), QStringLiteral("Dentist"));
    } else {
        int done = 0;
        RescheduleSheet reschedule(store, CalendarStore::occurrence(lunch), lunch, std::nullopt, false,
                                   [&done](const QString &, RescheduleSheet::Undo) { ++done; });
        reschedule.show();
        reschedule.step(1);
        QTest::mouseClick(reschedule.rescheduleButton(), Qt::LeftButton);
        QCOMPARE(reschedule.failure(), std::optional<QString>(sentence));
        QCOMPARE(done, 0);
    }
    QCOMPARE(disk.files(), before);
}

QTEST_MAIN(tst_SheetFullDisk)
#include "tst_SheetFullDisk.moc"
