// Every large sheet in the calendar window's sheet host, in a roomy window and in the small ones a
// person gets (1600 by 1000 at twice the scale is an 800 by 500 window): the sheet opens inside the
// window with the host's margin, at its own size where there is room, and never squeezed below what
// its rows need (a sheet taller than the window scrolls inside instead).

#include "calendar/detail/EventDetailView.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/NewEventSheet.h"
#include "calendar/sheets/RescheduleSheet.h"
#include "calendar/sheets/SettingsView.h"
#include "calendar/sheets/ShareSheet.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/shell/SearchView.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/store/CalendarStore.h"
#include "platform/Clock.h"

#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
enum class RoomSheet { newEvent, addEvent, reschedule, share, settings, search, detail };

QDateTime roomAt(int d, int h)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, 0), QTimeZone("Europe/Berlin"));
}

QWidget *roomSheet(RoomSheet kind, CalendarStore &store)
{
    const EventRecord dentist = test::SheetWorld::eventTitled(store.eventStore(), QStringLiteral("Dentist"));
    switch (kind) {
    case RoomSheet::newEvent:
        return new NewEventSheet(store, roomAt(10, 9), std::nullopt, {});
    case RoomSheet::addEvent:
        return new AddEventSheet(store.eventStore(), QDate(2026, 3, 10), std::nullopt, dentist);
    case RoomSheet::reschedule:
        return new RescheduleSheet(store, CalendarStore::occurrence(dentist), dentist, std::nullopt, false,
                                   {});
    case RoomSheet::share:
        return new ShareSheet(QStringLiteral("Dentist\nWednesday, March 11, 2026, 10 to 11 AM\nMain St 4"),
                              QStringLiteral("/tmp/Dentist.ics"), QColor(0x34, 0xC7, 0x59), {});
    case RoomSheet::settings:
        return new SettingsView(store, {});
    case RoomSheet::search:
        return new SearchView(store, QStringLiteral("Dentist"), [](const Occurrence &) {});
    case RoomSheet::detail:
        return new EventDetailView(EventDetailView::Setup{&store}, CalendarStore::occurrence(dentist));
    }
    return nullptr;
}

void roomSettle()
{
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}
} // namespace

class tst_SheetRoom : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void aSheetFitsItsWindow_data();
    void aSheetFitsItsWindow();
};

void tst_SheetRoom::aSheetFitsItsWindow_data()
{
    QTest::addColumn<RoomSheet>("kind");
    QTest::addColumn<QSize>("windowSize");
    const QList<QPair<const char *, RoomSheet>> kinds{
        {"new event", RoomSheet::newEvent},    {"add event", RoomSheet::addEvent},
        {"reschedule", RoomSheet::reschedule}, {"share", RoomSheet::share},
        {"settings", RoomSheet::settings},     {"search", RoomSheet::search},
        {"event detail", RoomSheet::detail}};
    const QList<QPair<const char *, QSize>> windows{
        {"1180x820", QSize(1180, 820)}, {"800x500", QSize(800, 500)}, {"700x440", QSize(700, 440)}};
    for (const auto &[kindName, kind] : kinds)
        for (const auto &[windowName, size] : windows)
            QTest::addRow("%s in %s", kindName, windowName) << kind << size;
}

void tst_SheetRoom::aSheetFitsItsWindow()
{
    QFETCH(RoomSheet, kind);
    QFETCH(QSize, windowSize);
    test::SheetWorld world;
    Clock::Override clock{roomAt(10, 14)};
    TesselCalendarWindow window;
    window.resize(windowSize);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    QVERIFY(QTest::qWaitFor([&] { return window.store().loaded(); }, tessel::test::mustComeMs));
    QWidget *sheet = roomSheet(kind, window.store());
    window.sheets()->present(sheet);
    roomSettle();

    const int margin = SheetHost::margin;
    const QRect room = window.rect().adjusted(margin, margin, -margin, -margin);
    const QRect placed(sheet->mapTo(&window, QPoint(0, 0)), sheet->size());
    QVERIFY2(room.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                                                   .arg(placed.x())
                                                   .arg(placed.y())
                                                   .arg(placed.width())
                                                   .arg(placed.height())
                                                   .arg(window.width())
                                                   .arg(window.height())));
    // Where there is room, the sheet has the size it asks for.
    const QSize wanted = sheet->sizeHint();
    // (A sheet whose rows come from a worker, as search's do, asks again when they arrive: the host
    // follows on its next layout, later on a busy machine.)
    if (wanted.width() <= room.width() && wanted.height() <= room.height() && !sheet->hasHeightForWidth())
        QTRY_COMPARE_WITH_TIMEOUT(sheet->size(), sheet->sizeHint(), 20000);
    // Its rows are never squeezed below what they need: what does not fit scrolls.
    QVERIFY2(
        sheet->height() >= sheet->minimumSizeHint().height(),
        qPrintable(
            QStringLiteral("%1 tall, needs %2").arg(sheet->height()).arg(sheet->minimumSizeHint().height())));
    QVERIFY2(
        sheet->width() >= sheet->minimumSizeHint().width(),
        qPrintable(
            QStringLiteral("%1 wide, needs %2").arg(sheet->width()).arg(sheet->minimumSizeHint().width())));
}

QTEST_MAIN(tst_SheetRoom)
#include "tst_SheetRoom.moc"
