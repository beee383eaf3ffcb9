#include "calendar/grids/EventPopover.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/EventInspector.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/NewEventSheet.h"
#include "calendar/sheets/RescheduleSheet.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetField.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/shell/Notice.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "support/FullDisk.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <algorithm>

TESSEL_PRIVATE_MOUNTS()

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Whether `widget` shows whole: inside every widget around it (a scroll's viewport clips what lies
// below the fold) and its window inside the screen.
bool wholeInSight(const QWidget *widget)
{
    if (!widget || !widget->isVisible()) return false;
    for (const QWidget *around = widget->parentWidget(); around; around = around->parentWidget()) {
        if (!around->rect().contains(QRect(widget->mapTo(around, QPoint(0, 0)), widget->size())))
            return false;
        if (around->isWindow()) break;
    }
    const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return widget->screen()->availableGeometry().contains(onScreen);
}

// The calendars' files on `disk`, path by path. Other files of the program (the failure records a
// refused save writes on a worker) may be mid-write at any moment and are not the sheets' to keep.
QMap<QString, QByteArray> calendarFiles(const test::FullDisk &disk)
{
    QMap<QString, QByteArray> out = disk.files();
    out.removeIf([](const auto &file) { return !file.key().contains(QLatin1String("/calendars/")); });
    return out;
}

// The label of `owner` that reads `text`.
QLabel *labelReading(const QWidget &owner, const QString &text)
{
    for (QLabel *label : owner.findChildren<QLabel *>())
        if (label->text() == text) return label;
    return nullptr;
}
} // namespace

// The sheets on a real full disk: an edit in the inspector (alone and in the week grid's popover), a
// new event in the add sheet or typed, and a move in the reschedule sheet each stay open with the
// sentence that says the disk is full, in sight also where the sheet is too short for its content, with
// the buttons still in reach; every file of the calendars stays byte for byte; leaving the inspector
// tries once more and says it in the notice.
class tst_SheetFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init() { test::SheetWorld::startCase(); }
    void cleanup() { test::SheetWorld::endCase(); }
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
    QTest::addRow("an edit in the week grid's popover near the screen's foot")
        << "popover"
        << "The calendar did not take that change: The disk is full: the event “A much longer lunch with the "
           "whole team downstairs” was not saved.";
    QTest::addRow("a new event in the add sheet")
        << "add"
        << "That calendar did not accept the event: The disk is full: the event “Dentist” was not saved.";
    QTest::addRow("a new event typed") << "typed"
                                       << "The disk is full: the event “Tea with Ada” was not saved.";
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
    QVERIFY(QTest::qWaitFor([&] { return store.loaded(); }, tessel::test::mustComeMs));
    const EventRecord lunch = test::SheetWorld::eventTitled(store.eventStore(), QStringLiteral("Lunch"));
    QVERIFY(!lunch.eventID.isEmpty());
    QVERIFY(disk.fill());
    const QMap<QString, QByteArray> before = calendarFiles(disk);
    QVERIFY(std::ranges::any_of(
        before.keys(), [](const QString &path) { return path.endsWith(QLatin1String("/summit.ics")); }));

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
        QTRY_VERIFY_WITH_TIMEOUT(wholeInSight(labelReading(*inspector, sentence)), 20000);
        QVERIFY(wholeInSight(inspector->doneButton()));
        // Leaving tries once more; the person hears the same sentence in the notice.
        inspector->hide();
        QCOMPARE(Notice::shared().text(), std::optional<QString>(sentence));
    } else if (sheet == QLatin1String("popover")) {
        // Beside a block at the foot of the screen: the sentence makes the editor taller, and the
        // popover grows upwards so that Details and Done stay in sight and in reach.
        int closes = 0;
        EventPopover popover(store, EventPopover::Hooks{[] {}, [&closes] { ++closes; }});
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        popover.show(CalendarStore::occurrence(lunch), true,
                     QRect(screen.left() + 40, screen.bottom() - 60, 120, 50), nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(popover.popup(), tessel::test::mustComeMs));
        auto *inspector = qobject_cast<EventInspector *>(popover.content());
        QVERIFY(inspector);
        QVERIFY(wholeInSight(inspector->doneButton()));
        inspector->titleField()->setFocus();
        inspector->titleField()->selectAll();
        QTest::keyClicks(inspector->titleField(),
                         QStringLiteral("A much longer lunch with the whole team downstairs"));
        QTest::mouseClick(inspector->doneButton(), Qt::LeftButton);
        QCOMPARE(inspector->problem(), std::optional<QString>(sentence));
        QCOMPARE(closes, 0);
        QVERIFY(popover.isShown());
        QTRY_VERIFY_WITH_TIMEOUT(wholeInSight(labelReading(*inspector, sentence)), 20000);
        QVERIFY(wholeInSight(inspector->doneButton()));
        QVERIFY(wholeInSight(inspector->detailsButton()));
        // Done is still in reach: a second press tries again and says the same.
        QTest::mouseClick(inspector->doneButton(), Qt::LeftButton);
        QCOMPARE(inspector->problem(), std::optional<QString>(sentence));
        QCOMPARE(closes, 0);
        popover.close();
    } else if (sheet == QLatin1String("typed")) {
        int done = 0;
        NewEventSheet typed(store, QDateTime(QDate(2026, 3, 20), QTime(0, 0), QTimeZone("Europe/Berlin")),
                            store.preferredNewEventCalendar(), [&done] { ++done; });
        // Shorter than its content: the sentence lies below the fold until the sheet shows it.
        typed.resize(560, 200);
        typed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&typed, tessel::test::mustComeMs));
        typed.field()->setFocus();
        QTest::keyClicks(typed.field(), QStringLiteral("Tea with Ada at 4pm"));
        QVERIFY(typed.parsed());
        // The day's other events are read: the preview of the day stands between the field and the line.
        QTRY_VERIFY_WITH_TIMEOUT(typed.others().has_value() && typed.dayPreview(), 20000);
        QTest::mouseClick(typed.addButton(), Qt::LeftButton);
        QCOMPARE(typed.failure(), std::optional<QString>(sentence));
        QCOMPARE(done, 0);
        QTRY_VERIFY_WITH_TIMEOUT(wholeInSight(labelReading(typed, sentence)), 20000);
    } else if (sheet == QLatin1String("add")) {
        int saved = 0;
        AddEventSheet add(
            store.eventStore(), QDate(2026, 3, 20), std::nullopt, std::nullopt, std::nullopt,
            [&saved] { ++saved; }, [] {});
        add.resize(520, 260);
        add.show();
        QVERIFY(QTest::qWaitForWindowExposed(&add, tessel::test::mustComeMs));
        add.titleField()->setFocus();
        QTest::keyClicks(add.titleField(), QStringLiteral("Dentist"));
        QTest::mouseClick(add.addButton(), Qt::LeftButton);
        QCOMPARE(add.problem(), std::optional<QString>(sentence));
        QCOMPARE(saved, 0);
        QCOMPARE(add.titleText(), QStringLiteral("Dentist"));
        QTRY_VERIFY_WITH_TIMEOUT(wholeInSight(labelReading(add, sentence)), 20000);
    } else {
        int done = 0;
        RescheduleSheet reschedule(store, CalendarStore::occurrence(lunch), lunch, std::nullopt, false,
                                   [&done](const QString &, RescheduleSheet::Undo) { ++done; });
        reschedule.resize(560, 300);
        reschedule.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reschedule, tessel::test::mustComeMs));
        reschedule.step(1);
        QTest::mouseClick(reschedule.rescheduleButton(), Qt::LeftButton);
        QCOMPARE(reschedule.failure(), std::optional<QString>(sentence));
        QCOMPARE(done, 0);
        QTRY_VERIFY_WITH_TIMEOUT(wholeInSight(labelReading(reschedule, sentence)), 20000);
    }
    QCOMPARE(calendarFiles(disk), before);
}

QTEST_MAIN(tst_SheetFullDisk)
#include "tst_SheetFullDisk.moc"
