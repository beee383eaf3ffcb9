/*
 * Draws the typed-entry sheet and the sidebar panel in a light and a dark look, and saves each
 * state as a picture. Each test loops over the looks, builds a new home, store and view for each,
 * brings the view into a state, then calls entryChecks and entrySave. Both helpers first let
 * pending layout work finish, since sizes read earlier could be out of date. Colours that have
 * gone wrong are compared directly, while text that is cut off or spills out is found by measuring
 * the labels.
 */
#include "calendar/entry/EntryStore.h"
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/look/Theme.h"
#include "calendar/sheets/NewEventLists.h"
#include "calendar/sheets/NewEventSheet.h"
#include "calendar/sheets/SheetWorld.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// `name` becomes the start of the picture's file name, `theme` goes into the settings, and `dark`
// picks both the appearance and the side of each theme colour to compare with.
struct EntryLook
{
    const char *name;
    const char *theme;
    bool dark;
};
const QList<EntryLook> entryLooks{{"classic-light", "classic", false}, {"midnight-dark", "midnight", true}};

// Laying out one widget can post a new layout request for its parent, so a single turn may not be
// enough. Five turns let nested changes work their way through.
void entrySettle()
{
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Every shown label is tall and wide enough for its text and lies inside `root` (or its scrolling page).
void entryChecks(QWidget *root)
{
    // A failing QVERIFY in this helper returns from the helper alone. The test is marked as
    // failed, but the calling function goes on.
    entrySettle();
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        // A wrapping label may be narrower than its text, so its height is checked for the width
        // it has. A label on one line is checked by its width.
        if (label->wordWrap())
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        else
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        QWidget *bound = root;
        // The climb does not stop at the first scroll area, so the outermost one below `root` sets
        // the bound. Its whole page is used, not the visible part, because text that can be
        // scrolled to is not lost.
        for (QWidget *up = label->parentWidget(); up && up != root; up = up->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) bound = scroll->widget();
        QVERIFY2(bound->rect().contains(QRect(label->mapTo(bound, QPoint(0, 0)), label->size())),
                 qPrintable(label->text()));
    }
}

void entrySave(QWidget *widget, const test::ShotFolder &shots, const EntryLook &look, const QString &name)
{
    entrySettle();
    const QImage image = widget->grab().toImage();
    QVERIFY(!image.isNull());
    // The look's name and the state make the file name, such as "classic-light-empty.png", so the
    // two looks do not overwrite each other.
    QVERIFY(image.save(
        shots.file(QString::fromLatin1(look.name) + QLatin1Char('-') + name + QStringLiteral(".png"))));
}

// Called in each test before the views are created, so that they are built with the theme and
// appearance already in the settings.
void entryLookOn(const EntryLook &look)
{
    Defaults::standard().setValue(QStringLiteral("theme.id"), QString::fromLatin1(look.theme));
    Defaults::standard().setValue(QStringLiteral("appearance"), look.dark ? QStringLiteral("dark") : "light");
}

QDateTime entryDay(int d, int h = 0, int m = 0)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, m), QTimeZone("Europe/Berlin"));
}

// Three shapes of template: a short one with a calendar, one whose long title puts pressure on the
// width, and an all-day one without a time.
const QList<EventTemplate> entryTemplates{
    EventTemplate{.title = QStringLiteral("Gym"),
                  .minutes = 45,
                  .place = QStringLiteral("Club"),
                  .hour = 18,
                  .minute = 30,
                  .calendarTitle = QStringLiteral("Plans")},
    EventTemplate{.title = QStringLiteral("Weekly planning with the whole design team and guests"),
                  .minutes = 60,
                  .place = QStringLiteral("Room 4"),
                  .hour = 9,
                  .minute = 0},
    EventTemplate{.title = QStringLiteral("Holiday"), .place = {}, .allDay = true}};
} // namespace

// Pictures of the typed-entry views in the light and the dark look, for a person to look at
// ($TESSEL_SHOT_DIR keeps them), each checked for clipped or spilling text.
class tst_EntryShots : public QObject
{
    Q_OBJECT
private slots:
    void newEventSheet();
    void sheetFailureAndTestRun();
    void sidebarPanel();
};

void tst_EntryShots::newEventSheet()
{
    test::ShotFolder shots(QStringLiteral("entry-sheet"));
    for (const EntryLook &look : entryLooks) {
        test::SheetWorld world;
        QVERIFY(world.ok);
        Appearance::Scope appearance(look.dark);
        // Now is 10 March at 9:00 while the sheet is opened for the 11th, so the pictures do not
        // depend on the day the test runs.
        Clock::Override clock{entryDay(10, 9)};
        entryLookOn(look);
        // Templates and drafts are stored before the sheet is made, so that its lists have
        // something to show.
        EntryStore::setTemplates(entryTemplates);
        EntryStore::setDrafts({QStringLiteral("Coffee with Ana after the review, somewhere near the station"),
                               QStringLiteral("Call the plumber")});
        TesselCalendarWindow window;
        window.resize(1180, 860);
        window.show();
        // The store has to finish loading before it is asked for the preferred calendar and the
        // sheet is built on the answer.
        QVERIFY(QTest::qWaitFor([&] { return window.store().loaded(); }, tessel::test::mustComeMs));
        auto *sheet =
            new NewEventSheet(window.store(), entryDay(11), window.store().preferredNewEventCalendar(), {});
        window.sheets()->present(sheet);
        entrySettle();
        QCOMPARE(sheet->width(), NewEventSheet::sheetWidth);
        // The drafts' texts take the look's ink (a button's own style once hid them in the dark).
        for (QAbstractButton *draft : sheet->lists()->draftButtons())
            for (QLabel *label : draft->findChildren<QLabel *>())
                QCOMPARE(label->palette().color(QPalette::WindowText).rgb(),
                         Theme::ink().resolve(look.dark).rgb());
        entryChecks(sheet);
        entrySave(sheet, shots, look, QStringLiteral("empty"));
        // Overlaps the dentist on the 11th.
        sheet->setText(QStringLiteral("Call Bo at 10:30 at the office"));
        // `others` has no value until the day's events have been read. Waiting for it keeps the
        // picture from showing the preview in its loading state.
        QTRY_VERIFY(sheet->others().has_value());
        entryChecks(sheet);
        entrySave(sheet, shots, look, QStringLiteral("reading"));
        // The sheet is closed while the window that presents it still exists; the window is
        // destroyed at the end of this turn of the loop.
        window.sheets()->close(sheet);
    }
}

void tst_EntryShots::sheetFailureAndTestRun()
{
    test::ShotFolder shots(QStringLiteral("entry-sheet-lines"));
    for (const EntryLook &look : entryLooks) {
        test::SheetWorld world;
        QVERIFY(world.ok);
        Appearance::Scope appearance(look.dark);
        entryLookOn(look);
        TesselCalendarWindow window;
        window.resize(1180, 860);
        window.show();
        QVERIFY(QTest::qWaitFor([&] { return window.store().loaded(); }, tessel::test::mustComeMs));
        // The sheet is given the Team calendar, for which add() has to fail, so that the failure
        // line appears.
        CalendarRef team =
            test::SheetWorld::calendarTitled(window.store().eventStore(), QStringLiteral("Team"));
        auto *sheet = new NewEventSheet(window.store(), entryDay(11), team, {});
        window.sheets()->present(sheet);
        sheet->setText(QStringLiteral("Review at 3pm"));
        sheet->add();
        QVERIFY(sheet->failure());
        // The forced test run is a global switch. It is on just for openMore() and goes off at
        // once, so it does not reach the next look.
        CalendarWriter::setForceDryRun(true);
        sheet->openMore();
        CalendarWriter::setForceDryRun(false);
        QVERIFY(sheet->held());
        // Failure and held state are both set by now, so one picture shows their lines together,
        // where they need the most room.
        entryChecks(sheet);
        entrySave(sheet, shots, look, QStringLiteral("failure-and-test-run"));
        window.sheets()->close(sheet);
    }
}

void tst_EntryShots::sidebarPanel()
{
    test::ShotFolder shots(QStringLiteral("entry-panel"));
    for (const EntryLook &look : entryLooks) {
        test::SheetWorld world;
        QVERIFY(world.ok);
        Appearance::Scope appearance(look.dark);
        Clock::Override clock{entryDay(10, 9)};
        entryLookOn(look);
        EntryStore::setTemplates(entryTemplates);
        CalendarStore store;
        store.readAccess();
        // A plain widget takes the place of the sidebar. It is declared after the store, so it and
        // the panel it owns are destroyed first, while the store the panel was given still exists.
        QWidget host;
        host.setPalette(QPalette(Theme::ground().resolve(look.dark)));
        // Without this the widget would not fill itself with its palette, and the look's ground
        // colour would be missing behind the panel.
        host.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&host);
        column->setContentsMargins(12, 12, 12, 12);
        auto *panel = new QuickEntryPanel(store, entryDay(11), {}, {}, &host);
        column->addWidget(panel);
        // The stretch takes up the spare height, so the panel keeps to the top instead of being
        // pulled to 420.
        column->addStretch(1);
        host.resize(300, 420);
        host.show();
        // The field stands on its card in the look's ink, with no ground of its own.
        QCOMPARE(panel->field()->palette().color(QPalette::Text).rgb(),
                 Theme::ink().resolve(look.dark).rgb());
        // An alpha of 0 means the field paints no background, so the card behind it shows through
        // in both looks.
        QCOMPARE(panel->field()->palette().color(QPalette::Base).alpha(), 0);
        entryChecks(&host);
        entrySave(&host, shots, look, QStringLiteral("templates"));
        // Typing a whole sentence makes the panel replace the bare templates view with what it
        // understood, which is the second state to picture.
        panel->field()->setText(QStringLiteral("Lunch with Mirel Friday at 1pm at Cafe Luz"));
        entryChecks(&host);
        entrySave(&host, shots, look, QStringLiteral("read-back"));
    }
    // The second pass uses an empty home in place of the prepared world, so there is no calendar
    // to save into.
    for (const EntryLook &look : entryLooks) {
        test::TempHome home;
        Appearance::Scope appearance(look.dark);
        entryLookOn(look);
        CalendarStore store;
        store.readAccess();
        QWidget host;
        host.setPalette(QPalette(Theme::ground().resolve(look.dark)));
        host.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&host);
        auto *panel = new QuickEntryPanel(store, entryDay(11), {}, {}, &host);
        column->addWidget(panel);
        column->addStretch(1);
        host.resize(300, 260);
        host.show();
        panel->field()->setText(QStringLiteral("Dentist friday at 9"));
        // Return tries to add the event. With no calendar to take it the panel must report a
        // failure, and that message is checked for fit at a width of 300.
        QTest::keyClick(panel->field(), Qt::Key_Return);
        QVERIFY(panel->failure());
        entryChecks(&host);
        entrySave(&host, shots, look, QStringLiteral("no-calendar"));
    }
}

QTEST_MAIN(tst_EntryShots)
#include "tst_EntryShots.moc"
