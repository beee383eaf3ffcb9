/*
 * Opens the calendar window over a temporary calendar tree and works its sheets with synthetic Qt
 * events and, for the date pickers, real X input from xdotool. A test builds a SheetsWindow, waits
 * until it is active and its store is loaded, hands a sheet to the window's sheet host and
 * operates it. The result is then read back from where it should land: the event store, the files'
 * digests, the clipboard or the texts the sheet reported. Sheets do not remove themselves: a
 * signal or callback asks, and the test's handler has the host close them. Opening, loading and
 * closing finish in the event loop, hence the many QTRY checks.
 */
#include "calendar/grids/MonthGrid.h"
#include "calendar/menus/CMList.h"
#include "calendar/menus/CMPopover.h"
#include "calendar/menus/TesselMenu.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/EventInspector.h"
#include "calendar/sheets/GrowingText.h"
#include "calendar/sheets/ICS.h"
#include "calendar/sheets/RescheduleSheet.h"
#include "calendar/sheets/ShareSheet.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetField.h"
#include "calendar/sheets/SheetSwitch.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/store/CalendarStore.h"
#include "menubar/shell/RKWindowCommands.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QClipboard>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// The calendar window over the sheets' world, with what its sheets told it.
struct SheetsWindow
{
    // Declared before the window on purpose: members are built in this order, so the time zone and
    // the calendar files are in place when the window is constructed. They are destroyed in
    // reverse, so the window is gone before its files are.
    test::SheetWorld world;
    TesselCalendarWindow window;
    QStringList heard;

    SheetsWindow()
    {
        // As large as the design's window where the screen allows.
        const QSize room = window.screen()->availableGeometry().size() - QSize(0, 40);
        // boundedTo takes the smaller value of each side: with 1024 x 768 available, room is 1024
        // x 728 and so is the window.
        window.resize(QSize(1180, 800).boundedTo(room));
        window.show();
        window.activateWindow();
    }
    bool ready()
    {
        // Active first, since key events depend on the focus, then loaded, since the tests look up
        // events at once. Each wait may take up to 60 seconds; on false the test must stop.
        return QTest::qWaitForWindowActive(&window, 60000) &&
               QTest::qWaitFor([&] { return window.store().loaded(); }, 60000);
    }
    EventRecord record(const QString &title, const QDateTime &at = {})
    {
        // Searches the store anew on each call, so a call after a save sees the new times. A title
        // that is not found gives an empty record, not an error, and shows only in the comparison
        // that follows.
        return test::SheetWorld::eventTitled(window.store().eventStore(), title, at);
    }
    // Each sheet as its opener presents it: closed by its own request, Ctrl+W and Escape alike.
    RescheduleSheet *reschedule(const QString &title)
    {
        const EventRecord e = record(title);
        auto *sheet =
            new RescheduleSheet(window.store(), CalendarStore::occurrence(e), e, std::nullopt,
                                e.hasRecurrence, [this](const QString &text, RescheduleSheet::Undo undo) {
                                    // The text is kept for the test to compare and also shown as a
                                    // notice with its undo.
                                    heard.append(text);
                                    Notice::shared().show(text, undo);
                                });
        // Both lambdas below can outlive the sheet. The guarded pointer turns null when the sheet
        // is deleted, where a plain one would dangle.
        QPointer<RescheduleSheet> guard(sheet);
        QObject::connect(sheet, &RescheduleSheet::dismissRequested, &window,
                         [this, guard] { window.sheets()->close(guard); });
        // The host's way to close is to ask the sheet to dismiss; the sheet's own dismissRequested
        // then leads to close() above. Every route out thus passes through the sheet first.
        window.sheets()->present(sheet, [guard] {
            if (guard) guard->dismiss();
        });
        return sheet;
    }
};

// Real pointer and keys through the X server, as a person gives them.
void guiXdo(const QStringList &arguments)
{
    // Needs xdotool on the path and an X display. The wait blocks this process's event loop, so
    // the window has not yet handled the input when this returns; callers have to wait for its
    // effect with QTRY.
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    QVERIFY2(p.waitForFinished(60000), "xdotool did not finish");
}

// Clicks into the hour of a date-and-time picker, as a person does to type a new hour.
void guiClickHour(QDateTimeEdit *edit)
{
    // Finds the hour by its text: the time is formatted as the picker shows it and looked up in
    // the line, and the place where it starts is the hour's first digit.
    auto *line = edit->findChild<QLineEdit *>();
    QVERIFY(line);
    // The time stands after the date and a space.
    const QString clock = edit->displayFormat().mid(QLocale().dateFormat(QLocale::ShortFormat).size() + 1);
    // The time's format is what follows the date's format and one space: for "M/d/yy h:mm AP" the
    // first 7 characters go and "h:mm AP" stays. This holds only while the picker uses the default
    // locale's short date.
    const QString time = QLocale().toString(edit->time(), clock);
    const int at = int(line->text().indexOf(time));
    QVERIFY2(at >= 0, qPrintable(line->text() + QStringLiteral(" has no ") + time));
    // The cursor is moved just to learn where that character stands on screen. Its rectangle sits
    // at the digit's left edge, so 3 pixels are added to hit the digit itself, and xdotool needs
    // screen coordinates.
    line->setCursorPosition(at);
    const QPoint spot =
        line->mapToGlobal(line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center() + QPoint(3, 0));
    guiXdo({QStringLiteral("mousemove"), QString::number(spot.x()), QString::number(spot.y())});
    guiXdo({QStringLiteral("click"), QStringLiteral("1")});
}

void guiSettle()
{
    // Several turns, because handling one layout request can post another for a parent or child.
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// A time in the fixture's month: guiAt(5, 13) is 5 March 2026, 13:00 in Berlin.
QDateTime guiAt(int d, int h, int m = 0)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, m), QTimeZone("Europe/Berlin"));
}
} // namespace

// The sheets in the calendar window on a real display, used with the keyboard and the mouse as a
// person would (and, with TESSEL_SHEETS_DEMO set to a sheet's name, left open for a person to drive).
class gui_Sheets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fixed before any window exists, so dates and clocks read the same on every machine;
        // typedHoursTake changes it and puts it back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        menubar::RKWindowCommands::install();
        // The mouse test casts the reschedule sheet's month grid to MonthGrid, so this comes
        // before the first sheet is made.
        MonthGrid::install();
    }
    void rescheduleByKeyboard();
    void rescheduleByMouseAndCtrlW();
    void addByKeyboard();
    void typedHoursTake_data();
    void typedHoursTake();
    void shareCopiesAndCloses();
    void inspectorSavesOnAClickOutside();
    void demo();
};

void gui_Sheets::rescheduleByKeyboard()
{
    SheetsWindow w;
    QVERIFY(w.ready());
    test::ShotFolder shots(QStringLiteral("gui_Sheets"));
    RescheduleSheet *sheet = w.reschedule(QStringLiteral("Lunch"));
    QTRY_VERIFY(sheet->isVisible());
    guiSettle();
    // Tab walks the bar and the picker: close, Reschedule (disabled: skipped), minus, the time menu.
    sheet->closeButton()->setFocus(Qt::TabFocusReason);
    // The focus widget is asked for again at each key, since the Tab before has moved it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), sheet->timeMenu());
    QTest::keyClick(sheet->timeMenu(), Qt::Key_Space);
    QTRY_VERIFY(sheet->timeMenu()->isOpen());
    CMList *list = sheet->timeMenu()->list();
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible());
    QVERIFY(sheet->timeMenu()->popover()->grab().save(shots.file(QStringLiteral("time-menu.png"))));
    // The list opens scrolled to the checked mark (12 PM); 1 PM is two rows below it.
    const QString onePM = QString::number(guiAt(5, 13).toSecsSinceEpoch());
    // Rows are found by their time in seconds since the epoch: 13:00 in Berlin on 5 March is 12:00
    // UTC, so the key is 1772712000. The centre must lie in the visible part of the list, or the
    // click would miss the row.
    const QRect row = list->rowRect(onePM);
    QVERIFY(list->rect().contains(row.center()));
    QTest::mouseClick(list, Qt::LeftButton, {}, row.center());
    QTRY_VERIFY(!sheet->timeMenu()->isOpen());
    QTRY_COMPARE(sheet->plan().start(), guiAt(5, 13));
    // Disabled while the plan was unchanged, which is why Tab skipped it; the new time enables it.
    QVERIFY(sheet->rescheduleButton()->isEnabled());
    guiSettle();
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("reschedule-window.png"))));
    // Return is the confirmation.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Return);
    QTRY_COMPARE(w.heard.size(), 1);
    QVERIFY(w.heard.first().startsWith(QStringLiteral("Moved: Lunch to ")));
    // Read from the store again, so this checks the saved event and not the sheet's plan.
    QCOMPARE(w.record(QStringLiteral("Lunch")).start, guiAt(5, 13));
}

void gui_Sheets::rescheduleByMouseAndCtrlW()
{
    SheetsWindow w;
    QVERIFY(w.ready());
    // Taken once the window is ready and before the sheet opens, so any file added, removed or
    // changed from here on shows as a difference.
    const auto before = w.world.digest();
    RescheduleSheet *sheet = w.reschedule(QStringLiteral("Lunch"));
    QTRY_VERIFY(sheet->isVisible());
    guiSettle();
    auto *grid = qobject_cast<MonthGrid *>(sheet->monthGrid());
    QVERIFY(grid);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(QDate(2026, 3, 12)).center());
    QTRY_COMPARE(sheet->plan().start().date(), QDate(2026, 3, 12));
    // Empty until the sheet has its answer about the other events; waiting for it means the sheet
    // is closed with that work done.
    QTRY_VERIFY(sheet->others().has_value());
    // Ctrl+W closes the sheet and writes nothing.
    QTest::keyClick(sheet, Qt::Key_W, Qt::ControlModifier);
    QTRY_COMPARE(w.window.sheets()->count(), 0);
    // The shortcut must reach the sheet alone: the window behind it stays open.
    QVERIFY(w.window.isVisible());
    QCOMPARE(w.world.digest(), before);
    QCOMPARE(w.heard.size(), 0);
}

void gui_Sheets::addByKeyboard()
{
    SheetsWindow w;
    QVERIFY(w.ready());
    // Counts the callback of both sheets, which runs on adding and on cancelling alike: 1 after
    // Return, 2 after Escape.
    int done = 0;
    auto *sheet = new AddEventSheet(w.window.store().eventStore(), QDate(2026, 3, 20), std::nullopt,
                                    std::nullopt, std::nullopt, {}, [&] {
                                        ++done;
                                        w.window.sheets()->close(w.window.sheets()->top());
                                    });
    // Ctrl+W or Escape arrives here as cancel(), whose callback then has the host close the top
    // sheet.
    w.window.sheets()->present(sheet, [sheet] { sheet->cancel(); });
    QTRY_VERIFY(sheet->isVisible());
    guiSettle();
    sheet->titleField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(sheet->titleField(), QStringLiteral("Dinner with Bo"));
    QTest::keyClick(sheet->titleField(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), sheet->allDayBox());
    // Space switches the box on and off again, so the event that is saved is a timed one.
    QTest::keyClick(sheet->allDayBox(), Qt::Key_Space);
    QVERIFY(sheet->allDay());
    QTest::keyClick(sheet->allDayBox(), Qt::Key_Space);
    QVERIFY(!sheet->allDay());
    test::ShotFolder shots(QStringLiteral("gui_Sheets"));
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("add-window.png"))));
    // Return on the check box has to confirm the sheet, not toggle the box.
    QTest::keyClick(sheet->allDayBox(), Qt::Key_Return);
    QTRY_COMPARE(done, 1);
    // Only a date was passed in, so 9:00 is the start the sheet proposes by itself.
    QCOMPARE(w.record(QStringLiteral("Dinner with Bo")).start, guiAt(20, 9));

    // Escape cancels a second sheet.
    auto *second = new AddEventSheet(w.window.store().eventStore(), QDate(2026, 3, 21), std::nullopt,
                                     std::nullopt, std::nullopt, {}, [&] {
                                         ++done;
                                         w.window.sheets()->close(w.window.sheets()->top());
                                     });
    w.window.sheets()->present(second, [second] { second->cancel(); });
    QTRY_VERIFY(second->isVisible());
    second->titleField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(second->titleField(), Qt::Key_Escape);
    QTRY_COMPARE(done, 2);
    QTRY_COMPARE(w.window.sheets()->count(), 0);
}

void gui_Sheets::typedHoursTake_data()
{
    // Two locales by two fields: US English for the clock with AM and PM, the C locale for the
    // 24-hour one, each for the start and the end.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("ends");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale c = QLocale::c();
    QTest::addRow("starts, 12-hour clock") << us << false;
    QTest::addRow("ends, 12-hour clock") << us << true;
    QTest::addRow("starts, 24-hour clock") << c << false;
    QTest::addRow("ends, 24-hour clock") << c << true;
}

void gui_Sheets::typedHoursTake()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, ends);
    QLocale::setDefault(locale);
    // A failing check returns early from the test; the guard restores the locale even then, so
    // later tests keep US English.
    const auto restore =
        qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
    // Built after the locale is set, because widgets take the default locale when they are made.
    SheetsWindow w;
    QVERIFY(w.ready());
    auto *sheet =
        new AddEventSheet(w.window.store().eventStore(), QDate(2026, 3, 20), std::nullopt, std::nullopt,
                          std::nullopt, {}, [&w] { w.window.sheets()->close(w.window.sheets()->top()); });
    w.window.sheets()->present(sheet, [sheet] { sheet->cancel(); });
    QTRY_VERIFY(sheet->isVisible());
    guiSettle();
    QDateTimeEdit *edit = ends ? sheet->endEdit() : sheet->startEdit();
    // The times show hours and minutes only.
    QVERIFY(!edit->displayFormat().contains(QLatin1Char('s')));
    QVERIFY(!edit->findChild<QLineEdit *>()->text().contains(QStringLiteral(":00:00")));
    guiClickHour(edit);
    // The click comes through the X server, so the focus arrives some time after guiClickHour
    // returns.
    QTRY_VERIFY(edit->hasFocus());
    // Two digits typed into the hour make that hour; Tab leaves the picker.
    const bool twelve = edit->displayFormat().contains(QLatin1String("AP"), Qt::CaseInsensitive);
    // 16 exists only on a 24-hour clock, so the 12-hour one gets 11. Which of them applies is read
    // from the picker's format, not from the test's row.
    guiXdo({QStringLiteral("type"), twelve ? QStringLiteral("11") : QStringLiteral("16")});
    QTRY_COMPARE(edit->time().hour(), twelve ? 11 : 16);
    // Leaving the picker keeps it.
    sheet->titleField()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(!edit->hasFocus());
    // Only the hour was typed, so the minutes must still be 0.
    QCOMPARE((ends ? sheet->end() : sheet->start()).time(), QTime(twelve ? 11 : 16, 0));
    if (ends) {
        // An end typed before the start moves up to the start once the typing is done.
        guiClickHour(edit);
        QTRY_VERIFY(edit->hasFocus());
        guiXdo({QStringLiteral("type"), twelve ? QStringLiteral("8") : QStringLiteral("08")});
        // While the picker has the focus, the early hour is left as typed. With a start at 9:00,
        // the end stands at 8:00 here and becomes 9:00 once the focus leaves.
        QTRY_COMPARE(edit->time().hour(), 8);
        sheet->titleField()->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(sheet->end(), sheet->start());
    }
    // Closed through the host directly, so the test ends without adding the event.
    w.window.sheets()->close(sheet);
}

void gui_Sheets::shareCopiesAndCloses()
{
    SheetsWindow w;
    QVERIFY(w.ready());
    ICS::Event event{QStringLiteral("lunch-1"),
                     QStringLiteral("Lunch"),
                     guiAt(5, 12),
                     guiAt(5, 13),
                     false,
                     QStringLiteral("Canteen"),
                     std::nullopt};
    const std::optional<QString> file = ICS::file(event);
    QVERIFY(file);
    // Collects what the sheet's callback reports; one true means that it was told once, as shared.
    QList<bool> heard;
    const QString text =
        QStringLiteral("Lunch\nThursday, March 5, 2026, 12 to 1 PM\nCanteen\nhttps://example.com/lunch");
    auto *sheet =
        new ShareSheet(text, file, QColor(0x0A, 0x84, 0xFF), [&](bool shared) { heard.append(shared); });
    QPointer<ShareSheet> guard(sheet);
    QObject::connect(sheet, &ShareSheet::dismissRequested, &w.window,
                     [&w, guard] { w.window.sheets()->close(guard); });
    w.window.sheets()->present(sheet, [guard] {
        if (guard) guard->dismiss();
    });
    QTRY_VERIFY(sheet->isVisible());
    guiSettle();
    test::ShotFolder shots(QStringLiteral("gui_Sheets"));
    QVERIFY(w.window.grab().save(shots.file(QStringLiteral("share-window.png"))));
    QTest::mouseClick(sheet->copyLinkTile(), Qt::LeftButton, {}, sheet->copyLinkTile()->rect().center());
    // The text has four lines, but the tile copies just the link in the last one.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/lunch"));
    // Checked right after the click: the report does not wait for the sheet to close.
    QCOMPARE(heard, QList<bool>{true});
    QTRY_COMPARE(w.window.sheets()->count(), 0); // closed 0.9 s later
}

void gui_Sheets::inspectorSavesOnAClickOutside()
{
    SheetsWindow w;
    QVERIFY(w.ready());
    // Declared after w, so it is destroyed first and leaves its parent window before that deletes
    // its children. As a Qt::Popup it is closed by a press outside it.
    QWidget popup(&w.window, Qt::Popup);
    // Lets the popup, a top-level window, take over the font and palette of its parent window.
    popup.setAttribute(Qt::WA_WindowPropagation);
    auto *inspector = new EventInspector(
        w.window.store(), CalendarStore::occurrence(w.record(QStringLiteral("Lunch"))), false, {},
        [&] { popup.hide(); }, &popup);
    popup.move(w.window.mapToGlobal(QPoint(100, 100)));
    popup.show();
    QTRY_VERIFY(popup.isVisible());
    guiSettle();
    // The popup has no layout here, so it is fitted to the inspector once that has settled.
    popup.adjustSize();
    test::ShotFolder shots(QStringLiteral("gui_Sheets"));
    QVERIFY(popup.grab().save(shots.file(QStringLiteral("inspector-popup.png"))));
    inspector->notesField()->setFocus();
    // Selects the notes already there, so the typed text replaces them instead of adding to them.
    QTest::keyClick(inspector->notesField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(inspector->notesField(), QStringLiteral("Window table"));
    // A click outside the popover closes it; what changed is written.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {},
                      QPoint(w.window.width() - 20, w.window.height() - 20));
    QTRY_VERIFY(!popup.isVisible());
    // Nothing confirms the edit but the closing itself. The record is looked up again on each try,
    // until the written notes appear.
    QTRY_COMPARE(w.record(QStringLiteral("Lunch")).notes, QStringLiteral("Window table"));
}

void gui_Sheets::demo()
{
    // Picks the sheet by name: "reschedule", "add", "share" or "inspector"; any other value opens
    // the window with no sheet. The test then waits until the window is closed, for at most 24
    // hours (86,400,000 ms), and running out of time is not a failure.
    const QString which = qEnvironmentVariable("TESSEL_SHEETS_DEMO");
    if (which.isEmpty()) QSKIP("TESSEL_SHEETS_DEMO is not set");
    SheetsWindow w;
    QVERIFY(w.ready());
    // Made outside the branches so that it lives through the long wait at the end; it stays hidden
    // unless the inspector is asked for.
    QWidget popup(&w.window, Qt::Popup);
    if (which == QLatin1String("reschedule")) {
        w.reschedule(QStringLiteral("Lunch"));
    } else if (which == QLatin1String("add")) {
        auto *sheet =
            new AddEventSheet(w.window.store().eventStore(), QDate(2026, 3, 20), std::nullopt, std::nullopt,
                              std::nullopt, {}, [&w] { w.window.sheets()->close(w.window.sheets()->top()); });
        w.window.sheets()->present(sheet, [sheet] { sheet->cancel(); });
    } else if (which == QLatin1String("share")) {
        auto *sheet = new ShareSheet(
            QStringLiteral("Lunch\nThursday, March 5, 2026, 12 to 1 PM\nhttps://example.com/x"),
            QStringLiteral("/tmp/Lunch.ics"));
        QPointer<ShareSheet> guard(sheet);
        QObject::connect(sheet, &ShareSheet::dismissRequested, &w.window,
                         [&w, guard] { w.window.sheets()->close(guard); });
        w.window.sheets()->present(sheet, [guard] {
            if (guard) guard->dismiss();
        });
    } else if (which == QLatin1String("inspector")) {
        popup.setAttribute(Qt::WA_WindowPropagation);
        // The layout without margins keeps the popup exactly as large as the inspector while a
        // person uses it.
        auto *layout = new QVBoxLayout(&popup);
        layout->setContentsMargins(0, 0, 0, 0);
        // The fixture's "Dentist" has a location, attendees and two alarms, so the inspector has
        // all of these to show.
        layout->addWidget(new EventInspector(
            w.window.store(), CalendarStore::occurrence(w.record(QStringLiteral("Dentist"))), false, {},
            [&] { popup.hide(); }, &popup));
        popup.move(w.window.mapToGlobal(QPoint(120, 80)));
        popup.show();
    }
    (void)QTest::qWaitFor([&] { return !w.window.isVisible(); }, 24 * 3600 * 1000);
}

QTEST_MAIN(gui_Sheets)
#include "gui_Sheets.moc"
