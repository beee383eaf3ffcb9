/*
 * Drives the calendar list of the settings through its widgets, with a fake store behind it.
 * Changes flow both ways: setCalendars and setHidden on the store must show in labels, sections
 * and checkboxes, and clicks must come back as the store's hidden set and as usage counts. Widgets
 * are found by object name, so those names are part of what the tests rely on. Theme, palette and
 * default locale belong to the whole process, which is why they are set again before each case.
 * The last cases paint the view and compare single pixels.
 */
#include "calendar/look/CalendarColors.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/settings/CalendarsView.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"
#include "support/FakeCalendarSource.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Counts how often a feature was recorded. The tests compare it with a count taken beforehand, so
// uses recorded by earlier cases do not matter.
qsizetype usesOf(const char *feature)
{
    return Usage::recorded().count(QString::fromLatin1(feature));
}

// Five calendars in four sections: two share the Work account, and the one with an empty account
// falls under "Other". The set also holds a title long enough to wrap, a read-only calendar and a
// title that looks like markup.
QList<CalendarRef> fiveCalendars()
{
    return {
        test::calendarRef(QStringLiteral("home-1"), QStringLiteral("Family"),
                          QStringLiteral("home@example.org"), QColor(0xE0, 0x46, 0x3A)),
        test::calendarRef(QStringLiteral("work-1"), QStringLiteral("Meetings"), QStringLiteral("Work"),
                          QColor(0x2F, 0x7F, 0xD8)),
        test::calendarRef(QStringLiteral("work-2"),
                          QStringLiteral("Deadlines and a rather long calendar title "
                                         "that wraps onto two lines"),
                          QStringLiteral("Work"), QColor(0x46, 0xA7, 0x58)),
        test::calendarRef(QStringLiteral("holidays"), QStringLiteral("Holidays in Germany"),
                          QStringLiteral("Subscriptions"), QColor(0x9A, 0x4F, 0xC9), true),
        test::calendarRef(QStringLiteral("local"), QStringLiteral("<b>On this computer</b>"), QString(),
                          QColor(0xE3, 0xB5, 0x05)),
    };
}

// Finds a row by the id it carries as a dynamic property and returns nullptr for an id without a
// row. It searches on each call, so it also works after the store's calendars changed.
QWidget *rowOf(CalendarsView &view, const QString &id)
{
    for (QWidget *row : view.findChildren<QWidget *>(QStringLiteral("calendarRow"))) {
        if (row->property("calendarId").toString() == id) return row;
    }
    return nullptr;
}

// A failed QVERIFY in here leaves this helper only, but still marks the running test as failed.
void saveShot(QWidget &widget, const QString &name)
{
    const test::ShotFolder shots(QStringLiteral("tst_CalendarsView"));
    QVERIFY(widget.grab().save(shots.file(name)));
}
} // namespace

class tst_CalendarsView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void countAndButton();
    void buttonShowsAndHidesAll();
    void noCalendars();
    void sectionsInLocaleOrderSharingEqualTitles_data();
    void sectionsInLocaleOrderSharingEqualTitles();
    void readOnlyRowShowsLockAndToggles();
    void rowsHaveNoSeparatorAboveTheFirst();
    void titlesArePlainText();
    void showingCountsOpen();
    void themeOrPaletteSwitchRecoloursAtNextPaint();
    void screenshots_data();
    void screenshots();

private:
    // Empty between cases: init makes a new home and cleanup lets it go.
    std::unique_ptr<test::TempHome> m_home;
};

void tst_CalendarsView::init()
{
    // The home comes first, so that settings touched by the calls below belong to this case.
    m_home = std::make_unique<test::TempHome>();
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // Cases further down leave a dark palette, another theme or another locale behind. Setting all
    // three here makes each case, and each data row, start from the same look and the same sort
    // order.
    QApplication::setPalette(QApplication::style()->standardPalette());
    TesselTheme::activate(QStringLiteral("classic"));
}

void tst_CalendarsView::cleanup()
{
    // Each case's home goes before the next one comes: a new one made first would save this one's
    // folders as the ones to bring back, and this one's going would then bring back the real home.
    m_home.reset();
}

void tst_CalendarsView::countAndButton()
{
    test::FakeCalendarSource store;
    store.setCalendars(fiveCalendars());
    store.setHidden({QStringLiteral("work-1"), QStringLiteral("local")});
    CalendarsView view(&store);
    // Two of the five are hidden, so three show. A single hidden calendar is enough for the button
    // to offer "Show all".
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("3 of 5 shown"));
    QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("showHideButton"))->text(),
             QStringLiteral("Show all"));
    // The checkbox states the opposite of the store's set: checked means shown, so a hidden id is
    // unchecked.
    QCOMPARE(rowOf(view, QStringLiteral("work-1"))->findChild<QCheckBox *>()->isChecked(), false);
    QCOMPARE(rowOf(view, QStringLiteral("work-2"))->findChild<QCheckBox *>()->isChecked(), true);

    // A hidden id of a calendar that no longer exists offers no "Show all".
    store.setHidden({QStringLiteral("deleted")});
    // The view followed setHidden without the event loop running in between. The count goes by the
    // calendars that exist, so the stale id takes nothing from the five.
    QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("showHideButton"))->text(),
             QStringLiteral("Hide all"));
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("5 of 5 shown"));
}

void tst_CalendarsView::buttonShowsAndHidesAll()
{
    test::FakeCalendarSource store;
    store.setCalendars(fiveCalendars());
    store.setHidden({QStringLiteral("work-1")});
    CalendarsView view(&store);
    auto *button = view.findChild<QPushButton *>(QStringLiteral("showHideButton"));
    // Taken before the first click: each click on the button must count as one use, however many
    // calendars it changes. The second one hides five and still adds one.
    const qsizetype toggles = usesOf("calendars.toggle");

    // One calendar is hidden, so this click shows everything; with nothing hidden, the next click
    // hides all five.
    button->click();
    QVERIFY(store.hidden().isEmpty());
    QCOMPARE(button->text(), QStringLiteral("Hide all"));
    QCOMPARE(usesOf("calendars.toggle"), toggles + 1);

    button->click();
    QCOMPARE(store.hidden(), (QSet<QString>{"home-1", "work-1", "work-2", "holidays", "local"}));
    QCOMPARE(button->text(), QStringLiteral("Show all"));
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("0 of 5 shown"));
    QCOMPARE(usesOf("calendars.toggle"), toggles + 2);
    // The checkboxes must follow a change made by the button, not just clicks of their own.
    for (QCheckBox *toggle : view.findChildren<QCheckBox *>())
        QVERIFY(!toggle->isChecked());
}

void tst_CalendarsView::noCalendars()
{
    test::FakeCalendarSource store;
    CalendarsView view(&store);
    view.resize(480, 400);
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("0 of 0 shown"));
    auto *button = view.findChild<QPushButton *>(QStringLiteral("showHideButton"));
    // With nothing hidden the button offers "Hide all", even when there is nothing to hide.
    QCOMPARE(button->text(), QStringLiteral("Hide all"));
    QVERIFY(view.sectionTitles().isEmpty());
    QCOMPARE(
        view.findChild<QLabel *>(QStringLiteral("footnote"))->text(),
        QStringLiteral("Add or remove calendars in your calendar sync settings. New calendars appear here on "
                       "their own."));
    // The hidden set is empty before and after the click, so the set alone could not tell whether
    // the click reached the store; the number of writes does.
    const int writes = store.hiddenWrites;
    button->click();
    QCOMPARE(store.hiddenWrites, writes + 1);
    QVERIFY(store.hidden().isEmpty());
}

void tst_CalendarsView::sectionsInLocaleOrderSharingEqualTitles_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addRow("English (US)") << "en_US";
    QTest::addRow("German") << "de_DE";
    // Comparing plain character codes would put "Zeta" before the lower-case "work". The same
    // order is expected in all three locales, the C locale included.
    QTest::addRow("C") << "C";
}

void tst_CalendarsView::sectionsInLocaleOrderSharingEqualTitles()
{
    QFETCH(QString, locale);
    // Set before the view is made, since the sections are ordered by the default locale.
    QLocale::setDefault(QLocale(locale));
    test::FakeCalendarSource store;
    // Given out of order and with the two "work" calendars apart, so that neither the sorting nor
    // the grouping can come about by chance.
    store.setCalendars({
        test::calendarRef(QStringLiteral("z1"), QStringLiteral("Z one"), QStringLiteral("Zeta")),
        test::calendarRef(QStringLiteral("w1"), QStringLiteral("W one"), QStringLiteral("work")),
        test::calendarRef(QStringLiteral("a1"), QStringLiteral("A one"), QStringLiteral("Apple")),
        test::calendarRef(QStringLiteral("w2"), QStringLiteral("W two"), QStringLiteral("work")),
        test::calendarRef(QStringLiteral("n1"), QStringLiteral("No account"), QString()),
    });
    CalendarsView view(&store);
    // Titles are shown in capitals. The section for the empty account is sorted by its name among
    // the others and not put last.
    QCOMPARE(view.sectionTitles(), (QStringList{"APPLE", "OTHER", "WORK", "ZETA"}));
    // Both "work" calendars share one card, in the store's order.
    QWidget *w1 = rowOf(view, QStringLiteral("w1"));
    QWidget *w2 = rowOf(view, QStringLiteral("w2"));
    // Rows with the same parent widget lie on the same card; their order is then read from that
    // card's layout.
    QCOMPARE(w1->parentWidget(), w2->parentWidget());
    QLayout *card = w1->parentWidget()->layout();
    QVERIFY(card->indexOf(w1) < card->indexOf(w2));

    // A calendar added later appears with its section.
    QList<CalendarRef> more = store.calendars();
    more.append(test::calendarRef(QStringLiteral("b1"), QStringLiteral("B one"), QStringLiteral("banana")));
    store.setCalendars(more);
    // The view was already built, so the new section had to be put in its sorted place, between
    // APPLE and OTHER.
    QCOMPARE(view.sectionTitles(), (QStringList{"APPLE", "BANANA", "OTHER", "WORK", "ZETA"}));
}

void tst_CalendarsView::readOnlyRowShowsLockAndToggles()
{
    test::FakeCalendarSource store;
    store.setCalendars(fiveCalendars());
    CalendarsView view(&store);
    // This pointer is used across both clicks below, so a toggle has to update the row in place
    // and not replace it.
    QWidget *holidays = rowOf(view, QStringLiteral("holidays"));
    auto *lock = holidays->findChild<QLabel *>(QStringLiteral("lock"));
    QVERIFY(lock);
    QCOMPARE(lock->accessibleName(), QStringLiteral("Read only"));
    QVERIFY(!lock->pixmap().isNull());
    // A calendar that can be written has no lock label at all, not a hidden or empty one.
    QVERIFY(!rowOf(view, QStringLiteral("work-1"))->findChild<QLabel *>(QStringLiteral("lock")));

    const qsizetype toggles = usesOf("calendars.toggle");
    // Read-only concerns the events of the calendar; showing or hiding it is the user's own choice
    // and stays possible.
    holidays->findChild<QCheckBox *>()->click();
    QCOMPARE(store.hidden(), QSet<QString>{QStringLiteral("holidays")});
    QCOMPARE(usesOf("calendars.toggle"), toggles + 1);
    // A click anywhere on the row toggles too.
    QTest::mouseClick(holidays, Qt::LeftButton, {}, QPoint(40, holidays->height() / 2));
    QVERIFY(store.hidden().isEmpty());
    QCOMPARE(usesOf("calendars.toggle"), toggles + 2);
    QCOMPARE(view.findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("5 of 5 shown"));
}

void tst_CalendarsView::rowsHaveNoSeparatorAboveTheFirst()
{
    test::FakeCalendarSource store;
    store.setCalendars(fiveCalendars());
    CalendarsView view(&store);
    const QList<QWidget *> cards = view.findChildren<QWidget *>(QStringLiteral("card"));
    // Five calendars make four cards, because the two Work calendars share one.
    QCOMPARE(cards.size(), 4);
    int separators = 0;
    for (QWidget *card : cards) {
        QLayout *layout = card->layout();
        QVERIFY(layout->count() > 0);
        QCOMPARE(layout->itemAt(0)->widget()->objectName(), QStringLiteral("calendarRow"));
        // Rows take the even places and separators the odd ones: two rows give row, separator,
        // row. A card with one row has a single item and skips this loop.
        for (int i = 1; i < layout->count(); ++i) {
            const QString expected = i % 2 == 1 ? QStringLiteral("separator") : QStringLiteral("calendarRow");
            QCOMPARE(layout->itemAt(i)->widget()->objectName(), expected);
        }
        // Searches all children of the card, so a separator outside the alternating layout would
        // be counted as well.
        separators += int(card->findChildren<QWidget *>(QStringLiteral("separator")).size());
    }
    QCOMPARE(separators, 1); // only the Work card holds two rows
}

void tst_CalendarsView::titlesArePlainText()
{
    test::FakeCalendarSource store;
    store.setCalendars(fiveCalendars());
    CalendarsView view(&store);
    auto *title = rowOf(view, QStringLiteral("local"))->findChild<QLabel *>(QStringLiteral("calendarTitle"));
    // QLabel guesses the format by default and would show this title as bold text. text() returns
    // the same string either way, so the format has to be checked too.
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(title->text(), QStringLiteral("<b>On this computer</b>"));
}

void tst_CalendarsView::showingCountsOpen()
{
    test::FakeCalendarSource store;
    CalendarsView view(&store);
    // Building the view is not what counts as opening it. The number rises on each show, so hiding
    // and showing again adds a second use.
    const qsizetype opens = usesOf("calendars.open");
    QCOMPARE(usesOf("calendars.open"), opens);
    view.show();
    QCOMPARE(usesOf("calendars.open"), opens + 1);
    view.hide();
    view.show();
    QCOMPARE(usesOf("calendars.open"), opens + 2);
}

void tst_CalendarsView::themeOrPaletteSwitchRecoloursAtNextPaint()
{
    test::FakeCalendarSource store;
    store.setCalendars(fiveCalendars());
    CalendarsView view(&store);
    view.resize(500, 600);
    // Painting into an image needs no visible window. The pixel four in from the left and the
    // bottom edge lies on the plain ground, away from rows and text.
    const auto corner = [&view] {
        const QImage image = view.grab().toImage();
        return image.pixelColor(4, image.height() - 4);
    };
    // To be read after corner(): the colours change at the next paint, and the grab in corner() is
    // that paint.
    const auto titleColour = [&view] {
        return rowOf(view, QStringLiteral("work-1"))
            ->findChild<QLabel *>(QStringLiteral("calendarTitle"))
            ->palette()
            .color(QPalette::WindowText);
    };
    QCOMPARE(corner(), QColor(0xFF, 0xFF, 0xFF));
    QCOMPARE(titleColour(), QColor(0x1D, 0x1D, 0x1F));

    // Writing the setting is enough; neither the theme nor the view is told directly.
    Defaults::standard().setValue(QStringLiteral("theme.id"), QStringLiteral("sage"));
    QCOMPARE(corner(), QColor(0xF5, 0xF7, 0xF2));
    QCOMPARE(titleColour(), QColor(0x0F, 0x14, 0x10));

    QPalette dark = QApplication::style()->standardPalette();
    // A dark window colour makes the theme use its dark variant. The expected ground is that
    // variant's 111412 and not the 202024 set here.
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents(); // the palette reaches widgets through the event loop
    QCOMPARE(corner(), QColor(0x11, 0x14, 0x12));
    QCOMPARE(titleColour(), QColor(0xEE, 0xF2, 0xEC));
}

void tst_CalendarsView::screenshots_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<QString>("file");
    QTest::addRow("classic light") << "classic" << false << QColor(0xFF, 0xFF, 0xFF)
                                   << "calendars-classic-light.png";
    QTest::addRow("midnight dark") << "midnight" << true << QColor(0x0B, 0x10, 0x20)
                                   << "calendars-midnight-dark.png";
}

void tst_CalendarsView::screenshots()
{
    QFETCH(QString, theme);
    QFETCH(bool, dark);
    QFETCH(QColor, ground);
    QFETCH(QString, file);
    // Theme and colour override are in place before the view is made. The theme is chosen through
    // the stored setting, and activeId() further down confirms it was taken up.
    Defaults::standard().setValue(QStringLiteral("theme.id"), theme);
    CalendarColors::set(QStringLiteral("home-1"), 0xD6458F);
    if (dark) {
        QPalette palette = QApplication::style()->standardPalette();
        palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Button, QColor(0x30, 0x30, 0x34));
        palette.setColor(QPalette::ButtonText, Qt::white);
        QApplication::setPalette(palette);
    }
    test::FakeCalendarSource store;
    store.setCalendars(fiveCalendars());
    // One hidden calendar puts both states of the checkbox into the picture.
    store.setHidden({QStringLiteral("work-2")});
    CalendarsView view(&store);
    view.resize(620, 720);
    view.show();
    const QImage image = view.grab().toImage();
    QCOMPARE(TesselTheme::activeId(), theme);
    QCOMPARE(image.pixelColor(4, image.height() - 4), ground);
    // The override colours the first calendar's dot.
    auto *dot = rowOf(view, QStringLiteral("home-1"))->findChild<QWidget *>(QStringLiteral("dot"));
    // The middle of the dot is compared, since the pixels at its rim are blended with the ground.
    const QImage dotImage = dot->grab().toImage();
    QCOMPARE(dotImage.pixelColor(dotImage.width() / 2, dotImage.height() / 2), QColor(0xD6, 0x45, 0x8F));
    // Comes last: a failed comparison above leaves the test, so a picture is saved only of a view
    // that passed.
    saveShot(view, file);
}

QTEST_MAIN(tst_CalendarsView)
#include "tst_CalendarsView.moc"
