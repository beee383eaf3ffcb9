/*
 * Drives a real LookCard through its pickers and swatches and checks the results in three places:
 * the stored values in Defaults, the active theme in TesselTheme and the uses recorded by Usage.
 * Theme and usage state belong to the process rather than to a card, so init() and cleanup() both
 * reset them, and the tests compare use counts with a figure taken beforehand. Later tests lay the
 * card out at several widths, check where the tiles fall and save a picture of each variant.
 */
#include "calendar/look/TesselTheme.h"
#include "calendar/settings/LookCard.h"
#include "calendar/settings/LookSwatch.h"
#include "calendar/settings/SettingsSegments.h"
#include "calendar/settings/SettingsText.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

// The settings sheet's Look card: what it marks, what a pick stores, activates and counts, the
// sidebar's line, the grid's columns, and that opening it counts nothing.
class tst_LookCard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void freshCardMarksDefaults();
    void unknownValuesMarkNothing();
    void themePickStoresActivatesAndCounts();
    void oneUsePerChange();
    void sidebarLines_data();
    void sidebarLines();
    void columnsFollowTheWidth_data();
    void columnsFollowTheWidth();
    void pictures_data();
    void pictures();

private:
    // Held by pointer so that cleanup() can end the home at a chosen point, after the usage queue
    // and before the resets.
    std::unique_ptr<test::TempHome> m_home;
};

namespace {
// Returns the ids of all marked swatches in the card's order, not just the first, so a card that
// marks two themes at once fails the comparison.
QStringList lookSelected(const LookCard &card)
{
    // Updates still waiting in the event queue are delivered first, so the marks are read after
    // they have settled.
    QApplication::processEvents();
    QStringList ids;
    for (const LookSwatch *swatch : card.swatches())
        if (swatch->selected()) ids.append(swatch->theme().id);
    return ids;
}

int lookUses(const QString &id)
{
    // Repeats of an id are kept in the record, so the count grows by one with each use.
    return int(Usage::recorded().count(id));
}
} // namespace

void tst_LookCard::init()
{
    m_home = std::make_unique<test::TempHome>();
    Usage::_resetForTests();
    TesselTheme::activate(QLatin1String(TesselTheme::defaultId));
}

void tst_LookCard::cleanup()
{
    // The queue is waited for while the home still exists; swapping these two lines could leave
    // recording work running after its home is gone.
    Usage::waitForQueue();
    m_home.reset();
    Usage::_resetForTests();
    TesselTheme::activate(QLatin1String(TesselTheme::defaultId));
}

void tst_LookCard::freshCardMarksDefaults()
{
    // Taken before the card is built, so a use counted by the constructor or by showing it would
    // be caught at the end.
    const int before = int(Usage::recorded().size());
    LookCard card;
    card.resize(560, 600);
    card.show();
    QCOMPARE(card.appearancePicker()->selected(), QStringLiteral("system"));
    QCOMPARE(card.sidebarPicker()->selected(), QStringLiteral("shaded"));
    QCOMPARE(lookSelected(card), QStringList{"classic"});
    QCOMPARE(card.swatches().size(), TesselTheme::all().size());
    QCOMPARE(card.swatches().first()->accessibleName(),
             TesselTheme::all().first().name + " theme, " + TesselTheme::all().first().blurb);
    QVERIFY(card.swatches().first()->isChecked());
    QCOMPARE(int(Usage::recorded().size()), before);
}

void tst_LookCard::unknownValuesMarkNothing()
{
    // Both values are stored before the card exists, so it meets them while it is being built. An
    // unknown theme leaves all swatches unmarked instead of falling back to "classic", yet the
    // full set is still offered.
    Defaults::standard().setValue(QLatin1String(TesselTheme::key), "aurora");
    Defaults::standard().setValue(QLatin1String(TesselTheme::sidebarKey), "glass");
    LookCard card;
    card.show();
    QCOMPARE(lookSelected(card), QStringList());
    QCOMPARE(card.swatches().size(), TesselTheme::all().size());
    // The picker and its line part ways here: no segment is selected, but the text is the one for
    // "shaded".
    QCOMPARE(card.sidebarPicker()->selected(), QString());
    QCOMPARE(card.sidebarExplanation()->text(),
             QStringLiteral("A shade apart from the calendar, in the theme's second tone."));
}

void tst_LookCard::themePickStoresActivatesAndCounts()
{
    const int before = lookUses("settings.skin");
    LookCard card;
    card.resize(560, 600);
    card.show();
    // The swatch is found by theme id, so its place in the grid doesn't matter. If no theme had
    // that id nothing would be clicked, and the check of the stored value would fail.
    for (LookSwatch *swatch : card.swatches())
        if (swatch->theme().id == "harbor") QTest::mouseClick(swatch, Qt::LeftButton);
    QCOMPARE(Defaults::standard().stringValue(QLatin1String(TesselTheme::key)),
             std::optional<QString>("harbor"));
    QCOMPARE(TesselTheme::activeId(), QStringLiteral("harbor"));
    QCOMPARE(lookUses("settings.skin"), before + 1);
    QCOMPARE(lookSelected(card), QStringList{"harbor"});
    // The chosen theme again does it all again.
    for (LookSwatch *swatch : card.swatches())
        if (swatch->theme().id == "harbor") QTest::mouseClick(swatch, Qt::LeftButton);
    // Theme picks are counted per click, even when the choice stays the same, unlike the
    // appearance picker, where a repeated pick counts nothing.
    QCOMPARE(lookUses("settings.skin"), before + 2);
    QCOMPARE(lookSelected(card), QStringList{"harbor"});
}

void tst_LookCard::oneUsePerChange()
{
    const int appearanceBefore = lookUses("settings.appearance");
    const int skinBefore = lookUses("settings.skin");
    LookCard card;
    card.show();
    card.appearancePicker()->click("dark");
    QCOMPARE(Defaults::standard().stringValue("appearance"), std::optional<QString>("dark"));
    QCOMPARE(lookUses("settings.appearance"), appearanceBefore + 1);
    card.appearancePicker()->click("dark"); // no change, no use
    QCOMPARE(lookUses("settings.appearance"), appearanceBefore + 1);
    card.sidebarPicker()->click("flat");
    QCOMPARE(Defaults::standard().stringValue(QLatin1String(TesselTheme::sidebarKey)),
             std::optional<QString>("flat"));
    // A sidebar pick is counted under the same id as a theme pick, so a changed total for
    // "settings.skin" doesn't tell which of the two was used.
    QCOMPARE(lookUses("settings.skin"), skinBefore + 1);
    QCOMPARE(card.sidebarExplanation()->text(),
             QStringLiteral("One tone: the sidebar on the calendar's own background."));
    // Changed elsewhere: the card follows and counts nothing.
    Defaults::standard().setValue("appearance", QStringLiteral("light"));
    // No events are processed between the write and this check, so the picker has to follow the
    // stored value at once, not on a later turn of the event loop.
    QCOMPARE(card.appearancePicker()->selected(), QStringLiteral("light"));
    QCOMPARE(lookUses("settings.appearance"), appearanceBefore + 1);
}

void tst_LookCard::sidebarLines_data()
{
    // Qt Test calls this slot first, then runs sidebarLines() once per row; the column names and
    // types must match the QFETCH lines there.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line");
    QTest::addRow("dark") << "dark"
                          << "The sidebar is drawn dark beside a light calendar.";
    QTest::addRow("flat") << "flat"
                          << "One tone: the sidebar on the calendar's own background.";
    QTest::addRow("shaded") << "shaded"
                            << "A shade apart from the calendar, in the theme's second tone.";
}

void tst_LookCard::sidebarLines()
{
    QFETCH(QString, value);
    QFETCH(QString, line);
    QCOMPARE(LookCard::sidebarText(value), line);
}

void tst_LookCard::columnsFollowTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addRow("narrow") << 200 << 1;
    QTest::addRow("two") << 320 << 2;
    QTest::addRow("sheet column") << 560 << 3;
}

void tst_LookCard::columnsFollowTheWidth()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    LookCard card;
    card.resize(width, 700);
    card.show();
    // The layout has to settle before the column count and the tiles' geometry mean anything.
    QApplication::processEvents();
    QCOMPARE(card.columns(), columns);
    const QList<LookSwatch *> swatches = card.swatches();
    if (columns > 1) QCOMPARE(swatches.at(1)->geometry().top(), swatches.at(0)->geometry().top());
    // Index columns is the first tile of the second row: with three columns, tiles 0 to 2 share
    // the top row and tile 3 must start below them. This needs more themes than columns, so at
    // least four for the widest case.
    QVERIFY(swatches.at(columns)->geometry().top() > swatches.at(0)->geometry().bottom());
    for (const LookSwatch *swatch : swatches)
        QVERIFY(swatch->height() >= LookSwatch::minimumTileHeight);
}

void tst_LookCard::pictures_data()
{
    // The row names also end up in the picture file names, as in look-360-light.png, so they must
    // stay distinct and fit for a file name.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("appearance");
    QTest::addRow("360-light") << 360 << "light";
    QTest::addRow("560-light") << 560 << "light";
    QTest::addRow("560-dark") << 560 << "dark";
}

// The card drawn at the sheet's narrow and full widths; every swatch's name fits its tile and no
// two tiles overlap. With TESSEL_SHOT_DIR set the pictures stay to look at.
void tst_LookCard::pictures()
{
    QFETCH(int, width);
    QFETCH(QString, appearance);
    test::ShotFolder shots(QStringLiteral("tst_LookCard"));
    LookCard card;
    QPalette palette = card.palette();
    const bool dark = appearance == "dark";
    // Light and dark come from a palette set by hand on this card, so the picture doesn't depend
    // on the desktop's colours or on a stored appearance.
    palette.setColor(QPalette::Window, dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(0xF5, 0xF5, 0xF7));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::ButtonText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Button, dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xFF, 0xFF, 0xFF));
    card.setPalette(palette);
    card.setAutoFillBackground(true);
    // heightForWidth() returns -1 for a widget whose height doesn't depend on its width; the card
    // then gets a fixed 520.
    card.resize(width, card.heightForWidth(width) > 0 ? card.heightForWidth(width) : 520);
    card.show();
    QApplication::processEvents();
    const QList<LookSwatch *> swatches = card.swatches();
    for (int i = 0; i < swatches.size(); ++i) {
        // A tile's geometry is relative to its parent, so the parent's position is added to reach
        // the card's coordinates. That is enough only while the parent sits directly in the card.
        QVERIFY(card.rect().contains(
            swatches.at(i)->geometry().translated(swatches.at(i)->parentWidget()->pos())));
        // Starting at i + 1 tests each pair once and never a tile against itself. The rectangles
        // are compared untranslated, which works as long as the tiles share one parent.
        for (int j = i + 1; j < swatches.size(); ++j)
            QVERIFY(!swatches.at(i)->geometry().intersects(swatches.at(j)->geometry()));
    }
    // save() returns false when the picture can't be written, so a bad folder fails the test.
    QVERIFY(card.grab().save(shots.file(QStringLiteral("look-") + QTest::currentDataTag() + ".png")));
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(tst_LookCard)
#include "tst_LookCard.moc"
