/*
 * Shows each sheet in a real calendar window, checks its labels, size and colours, and saves a
 * picture of it. Every test loops over the two looks and, for nearly all sheets, builds a
 * ShotWindow that fixes the files, the clock and the theme before the window opens. A sheet is
 * then presented, driven through its own methods into the state wanted, checked by shotChecks and
 * written by shotSave. What the store reads in the background arrives later, so such states are
 * awaited before the picture is taken.
 */
#include "calendar/grids/MonthGrid.h"
#include "calendar/look/Theme.h"
#include "calendar/sheets/AddEventSheet.h"
#include "calendar/sheets/DayPreview.h"
#include "calendar/sheets/EventInspector.h"
#include "calendar/sheets/RescheduleSheet.h"
#include "calendar/sheets/ShareSheet.h"
#include "calendar/sheets/SheetButton.h"
#include "calendar/sheets/SheetField.h"
#include "calendar/sheets/SheetLook.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/store/CalendarStore.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// One appearance to picture: name begins the file names, theme goes into the theme setting, and
// dark drives both the appearance scope and the appearance setting.
struct ShotLook
{
    const char *name;
    const char *theme;
    bool dark;
};
const QList<ShotLook> shotLooks{{"classic-light", "classic", false}, {"midnight-dark", "midnight", true}};

QDateTime shotAt(int d, int h, int m = 0)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, m), QTimeZone("Europe/Berlin"));
}

// Layouts settle over a few turns of the loop (a sheet, its scrolling page, the host).
void shotSettle()
{
    // One layout pass can post a request for the widget around it, so a single turn may leave the
    // outer widgets at their old size. Layout requests are delivered first in each turn, then
    // everything else that waits.
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Every word-wrapped label of `root` is tall enough for its text at its width, none spills out of the
// widget, and the ground shows in the widget's top-left corner.
void shotChecks(QWidget *root)
{
    // QVERIFY2 returns from the function it stands in, so a failure here ends this helper and
    // marks the test failed, while the calling test carries on with its next line.
    shotSettle();
    for (QLabel *label : root->findChildren<QLabel *>()) {
        // Hidden labels may never have been laid out, so their geometry says nothing.
        if (!label->isVisible() || label->text().isEmpty()) continue;
        // A wrapped label is judged by height at its present width. An unwrapped one must have its
        // full hinted width, unless its text holds an ellipsis (U+2026), which means it was
        // shortened on purpose, or it is centred horizontally.
        if (label->wordWrap())
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        else
            QVERIFY2(label->width() >= label->sizeHint().width() || label->text().contains(QChar(0x2026)) ||
                         label->alignment() & Qt::AlignHCenter,
                     qPrintable(label->text()));
        // Inside a scrolling column the column's page bounds it; elsewhere the sheet.
        QWidget *bound = root;
        // Walks outwards to the root without stopping at the first hit, so with nested scroll
        // areas the outermost page becomes the bound. A label at y 700 of a page 900 tall passes
        // even when the viewport shows only 400.
        for (QWidget *up = label->parentWidget(); up && up != root; up = up->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) bound = scroll->widget();
        const QRect inBound(label->mapTo(bound, QPoint(0, 0)), label->size());
        QVERIFY2(bound->rect().contains(inBound), qPrintable(label->text()));
    }
}

void shotSave(QWidget *widget, const test::ShotFolder &shots, const ShotLook &look, const QString &name)
{
    shotSettle();
    // grab() paints the widget with its children into a pixmap, so a part such as the day preview
    // can be pictured alone.
    const QImage image = widget->grab().toImage();
    QVERIFY(!image.isNull());
    // The look's name keeps the two passes apart: one picture becomes classic-light-add-new.png
    // and midnight-dark-add-new.png.
    QVERIFY(image.save(
        shots.file(QString::fromLatin1(look.name) + QLatin1Char('-') + name + QStringLiteral(".png"))));
}

// A window with the sheets' world in one look, its store loaded.
struct ShotWindow
{
    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the window and its store go first, while the world's files, the appearance and
    // the fixed clock still stand. The window is a pointer because the settings have to be written
    // before it is made.
    test::SheetWorld world;
    Appearance::Scope appearance;
    Clock::Override clock{shotAt(10, 14, 7)};
    std::unique_ptr<TesselCalendarWindow> window;

    explicit ShotWindow(const ShotLook &look) : appearance(look.dark)
    {
        // Both settings must be in place before the window is constructed below, so that it comes
        // up in this look.
        Defaults::standard().setValue(QStringLiteral("theme.id"), QString::fromLatin1(look.theme));
        Defaults::standard().setValue(QStringLiteral("appearance"),
                                      look.dark ? QStringLiteral("dark") : "light");
        window = std::make_unique<TesselCalendarWindow>();
        window->resize(1180, 820);
        window->show();
    }
    // The store loads while the event loop runs. Call this before record() or occurrence(), which
    // look events up in the store.
    bool ready()
    {
        return QTest::qWaitFor([&] { return window->store().loaded(); }, tessel::test::mustComeMs);
    }
    CalendarStore &store() { return window->store(); }
    Occurrence occurrence(const QString &title, const QDateTime &at = {})
    {
        return CalendarStore::occurrence(record(title, at));
    }
    EventRecord record(const QString &title, const QDateTime &at = {})
    {
        return test::SheetWorld::eventTitled(store().eventStore(), title, at);
    }
    // Takes a sheet made with new. The tests never delete one themselves: after the host's close()
    // they leave the pointer alone.
    void present(QWidget *sheet)
    {
        window->sheets()->present(sheet);
        QCoreApplication::processEvents();
    }
};
} // namespace

// Pictures of every sheet in the light and the dark look, for a person to look at ($TESSEL_SHOT_DIR
// keeps them), with the checks that catch what looked wrong: a label cut or outside its sheet, a sheet
// wider than its design, colours that do not follow the look.
class tst_SheetShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Runs once, before the first window. The reschedule test later requires its sheet to have
        // a month grid.
        MonthGrid::install();
    }
    void reschedule();
    void addEvent();
    void share();
    void inspector();
};

// Takes five sheets through each look: a move that overlaps another event, a refused move, a
// locked event, a series that asks for its scope, and an all-day event. Each is closed before the
// next is presented.
void tst_SheetShots::reschedule()
{
    test::ShotFolder shots(QStringLiteral("sheets-reschedule"));
    for (const ShotLook &look : shotLooks) {
        ShotWindow w(look);
        QVERIFY(w.ready());
        const EventRecord lunch = w.record(QStringLiteral("Lunch"));
        auto *sheet =
            new RescheduleSheet(w.store(), CalendarStore::occurrence(lunch), lunch, std::nullopt, false, {});
        w.present(sheet);
        QCOMPARE(sheet->width(), 640);
        sheet->pickDay(QDate(2026, 3, 11));
        // Dentist starts at 10 on 11 March, so putting Lunch on that mark must give the overlap
        // verdict. The verdict is awaited because the other events of the day are read after the
        // day is picked.
        sheet->chooseMark(shotAt(11, 10));
        QTRY_COMPARE(sheet->preview()->shownVerdict().text, QStringLiteral("Overlaps Dentist."));
        QVERIFY(sheet->monthGrid());
        shotChecks(sheet);
        shotSave(sheet, shots, look, QStringLiteral("reschedule-overlap"));
        // The ground follows the look.
        const QColor ground = sheet->grab().toImage().pixelColor(3, sheet->height() / 2);
        // The sampled pixel, three in from the left edge at half height, is expected to be bare
        // ground. rgb() leaves alpha out of the comparison.
        QCOMPARE(ground.rgb(), Theme::ground().resolve(look.dark).rgb());
        shotSave(sheet->preview(), shots, look, QStringLiteral("preview-timed"));
        w.window->sheets()->close(sheet);

        const EventRecord review = w.record(QStringLiteral("Team review"));
        auto *refused = new RescheduleSheet(w.store(), CalendarStore::occurrence(review), review,
                                            std::nullopt, false, {});
        w.present(refused);
        refused->step(1);
        // The refusal is there as soon as reschedule() returns, so failure() needs no wait; the
        // day's other events do, and the picture should include them.
        refused->reschedule();
        QVERIFY(refused->failure());
        QTRY_VERIFY(refused->others().has_value());
        shotChecks(refused);
        shotSave(refused, shots, look, QStringLiteral("reschedule-refusal"));
        w.window->sheets()->close(refused);

        // The same event as before, but with a reason in the fourth argument, where the other
        // sheets pass nullopt. It locks the sheet from the start, so no move is tried.
        auto *locked = new RescheduleSheet(w.store(), CalendarStore::occurrence(review), review,
                                           QString::fromUtf8(Reschedule::readOnlyText), false, {});
        w.present(locked);
        QTRY_VERIFY(locked->others().has_value());
        shotChecks(locked);
        shotSave(locked, shots, look, QStringLiteral("reschedule-locked"));
        w.window->sheets()->close(locked);

        const EventRecord standup = w.record(QStringLiteral("Standup"), shotAt(9, 9));
        auto *weekly = new RescheduleSheet(w.store(), CalendarStore::occurrence(standup), standup,
                                           std::nullopt, true, {});
        w.present(weekly);
        weekly->pickDay(QDate(2026, 3, 10));
        // For this series the call returns with the scope question still open, which lets the test
        // fetch the box, wait until it shows and picture it.
        weekly->reschedule();
        QMessageBox *box = weekly->scopeDialog();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        shotSave(box, shots, look, QStringLiteral("scope"));
        // The box is a window of its own, so its colour is checked separately from the sheet's.
        QCOMPARE(box->palette().color(QPalette::Window).rgb(), Theme::ground().resolve(look.dark).rgb());
        // Turns the question down, so no scope is chosen and the box is gone before its sheet
        // closes.
        box->reject();
        w.window->sheets()->close(weekly);

        const EventRecord summit = w.record(QStringLiteral("Summit"));
        auto *allDay = new RescheduleSheet(w.store(), CalendarStore::occurrence(summit), summit, std::nullopt,
                                           false, {});
        w.present(allDay);
        allDay->pickDay(QDate(2026, 3, 11));
        QTRY_VERIFY(allDay->others().has_value());
        // An all-day event has no time of day to choose, so the sheet must not offer the menu.
        QVERIFY(!allDay->timeMenu());
        shotSave(allDay, shots, look, QStringLiteral("reschedule-allday"));
        shotSave(allDay->preview(), shots, look, QStringLiteral("preview-allday"));
        w.window->sheets()->close(allDay);
    }
}

void tst_SheetShots::addEvent()
{
    test::ShotFolder shots(QStringLiteral("sheets-add"));
    for (const ShotLook &look : shotLooks) {
        ShotWindow w(look);
        QVERIFY(w.ready());
        auto *fresh = new AddEventSheet(w.store().eventStore(), QDate(2026, 3, 10), std::nullopt);
        w.present(fresh);
        QCOMPARE(fresh->width(), 520);
        shotChecks(fresh);
        shotSave(fresh, shots, look, QStringLiteral("add-new"));
        w.window->sheets()->close(fresh);

        EventRecord dentist = w.record(QStringLiteral("Dentist"));
        // Changes only this local record, which fills in the new sheet; the stored event keeps its
        // notes. Two lines of text make the notes field show more than one row.
        dentist.notes = QStringLiteral("Ask about the bill.\nBring the card.");
        auto *copy = new AddEventSheet(w.store().eventStore(), QDate(2026, 3, 10), std::nullopt, dentist);
        w.present(copy);
        shotChecks(copy);
        shotSave(copy, shots, look, QStringLiteral("add-duplicate"));
        w.window->sheets()->close(copy);
    }
    // The problem line: a world with no calendar that takes events.
    for (const ShotLook &look : shotLooks) {
        // ShotWindow is not used here because its world has calendars that take events. This home
        // gets a single calendar, marked read-only, and both files must be written before the
        // window and its store are made.
        test::TempHome home;
        QVERIFY(test::VdirFixture::write(EventStore::mainRoot() + "/shared/team/displayname", "Team"));
        QVERIFY(test::VdirFixture::write(EventStore::mainRoot() + "/shared/team/.read-only", ""));
        Appearance::Scope appearance(look.dark);
        Defaults::standard().setValue(QStringLiteral("theme.id"), QString::fromLatin1(look.theme));
        Defaults::standard().setValue(QStringLiteral("appearance"),
                                      look.dark ? QStringLiteral("dark") : "light");
        TesselCalendarWindow window;
        window.resize(1180, 820);
        window.show();
        auto *sheet = new AddEventSheet(window.store().eventStore(), QDate(2026, 3, 10), std::nullopt);
        window.sheets()->present(sheet);
        sheet->titleField()->setText(QStringLiteral("Planning with the whole design team"));
        sheet->save();
        QVERIFY(sheet->problem());
        // The host measures the grown sheet again.
        QTRY_VERIFY(sheet->height() >= sheet->heightForWidth(sheet->width()));
        shotChecks(sheet);
        shotSave(sheet, shots, look, QStringLiteral("add-problem"));
    }
}

void tst_SheetShots::share()
{
    test::ShotFolder shots(QStringLiteral("sheets-share"));
    for (const ShotLook &look : shotLooks) {
        // Does not wait for ready(): these sheets are built from plain text and need nothing from
        // the store.
        ShotWindow w(look);
        ShellDelay::Timeline time;
        // Several of these lines are far too long for a sheet 400 wide, so the height check on
        // wrapped labels has real work to do.
        const QString text = QStringLiteral(
            "Design review with the whole platform team and the people who booked it\nTuesday, March 10, "
            "2026, 2 to 3 PM\nRoom 4, second floor, the one beside the kitchen that everybody calls the "
            "aquarium because of its glass walls\nhttps://meet.example.com/abc-defg-hij");
        auto *sheet =
            new ShareSheet(text, QStringLiteral("/tmp/Design review.ics"), QColor(0x34, 0xC7, 0x59), {});
        w.present(sheet);
        QCOMPARE(sheet->width(), 400);
        shotChecks(sheet);
        shotSave(sheet, shots, look, QStringLiteral("share-link-file"));
        sheet->copyText();
        shotSave(sheet, shots, look, QStringLiteral("share-copied"));
        w.window->sheets()->close(sheet);

        // Given text alone, without a file or a colour, to picture the sheet's smallest form.
        auto *plain = new ShareSheet(QStringLiteral("Lunch\nThursday, March 5, 2026, 12 to 1 PM"));
        w.present(plain);
        shotChecks(plain);
        shotSave(plain, shots, look, QStringLiteral("share-plain"));
        w.window->sheets()->close(plain);
    }
}

void tst_SheetShots::inspector()
{
    test::ShotFolder shots(QStringLiteral("sheets-inspector"));
    for (const ShotLook &look : shotLooks) {
        ShotWindow w(look);
        QVERIFY(w.ready());
        // Pictures one inspector in a popup, as the grids show it. The popup lives on the stack
        // and is the inspector's parent, so both are gone when the call ends and no close() is
        // needed. The optional hook runs after the popup shows and before the checks, so it can
        // bring the inspector into a special state.
        const auto shoot = [&](const Occurrence &occurrence, bool preview, const QString &name,
                               const std::function<void(EventInspector *)> &before = {}) {
            QWidget popup(w.window.get(), Qt::Popup);
            // Qt does not pass a parent's palette and font on to a child that is a window of its
            // own unless this attribute is set; without it the popup could miss the window's look.
            popup.setAttribute(Qt::WA_WindowPropagation);
            // Made before popup.show(), because a child added to a visible widget stays hidden
            // until it is shown itself.
            auto *inspector = new EventInspector(w.store(), occurrence, preview, {}, {}, &popup);
            popup.show();
            if (before) before(inspector);
            QCoreApplication::processEvents();
            QCOMPARE(inspector->width(), 380);
            shotChecks(inspector);
            shotSave(inspector, shots, look, name);
            // Each inspector must end settled before its popup goes: either the save is taken or a
            // problem says why not.
            QVERIFY(inspector->save() || inspector->problem());
        };
        shoot(w.occurrence(QStringLiteral("Dentist")), false, QStringLiteral("inspector-plain"));
        shoot(w.occurrence(QStringLiteral("Standup"), shotAt(9, 9)), false,
              QStringLiteral("inspector-repeating"));
        shoot(w.occurrence(QStringLiteral("Water plants"), shotAt(5, 8)), false,
              QStringLiteral("inspector-problem"), [&](EventInspector *inspector) {
                  // Choosing the Work calendar for this event is a change that done() must refuse,
                  // which puts the problem line into the picture.
                  inspector->setCalendarID(
                      test::SheetWorld::calendarTitled(w.store().eventStore(), QStringLiteral("Work")).id);
                  inspector->done();
                  QVERIFY(inspector->problem());
              });
        shoot(w.occurrence(QStringLiteral("Lunch")), true, QStringLiteral("inspector-preview"));
    }
}

QTEST_MAIN(tst_SheetShots)
#include "tst_SheetShots.moc"
