/*
 * Checks the picker button, its popup list and language-aware text matching, with real mouse and
 * key events wherever opening, typing or picking is involved. Buttons are made as children of the
 * host widget from init() and opened by a click; some tests build a bare list with no button.
 * Picks arrive through a callback the test passes in. A list belongs to one opening, so its
 * pointer is fetched after the click that opens it.
 */
#include "menubar/kit/Theme.h"
#include "menubar/settings/Choice.h"
#include "menubar/settings/ChoiceList.h"
#include "platform/CaseFold.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The settings pages' picker and its list, driven with QTest on the real widgets: the label and dot
// of the button, the search field from 13 options, filtering, the keyboard cursor and picking.
class tst_Choice : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void selectionOutsideTheOptions();
    void searchFieldFromThirteen_data();
    void searchFieldFromThirteen();
    void typingFiltersInOrderAndMovesTheCursor_data();
    void typingFiltersInOrderAndMovesTheCursor();
    void noMatchLeavesReturnIdle();
    void arrowsClamp_data();
    void arrowsClamp();
    void clickAndReturnPickOnceAndClose_data();
    void clickAndReturnPickOnceAndClose();
    void dots_data();
    void dots();
    void cursorStartsOnTheSelectedRow();
    void caseFoldingFollowsTheLanguage_data();
    void caseFoldingFollowsTheLanguage();

private:
    static QList<ChoiceOption> numbered(int count);
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<QWidget> m_host;
};

// Values are the ints 0 to count - 1, so an option's value is also its row. The tests can pass one
// number as the selection and expect the same number as the starting cursor: value 18 of 20 starts
// on row 18.
QList<ChoiceOption> tst_Choice::numbered(int count)
{
    QList<ChoiceOption> options;
    for (int i = 0; i < count; ++i)
        options.append({i, QStringLiteral("Option %1").arg(i)});
    return options;
}

void tst_Choice::init()
{
    m_home = std::make_unique<test::TempHome>();
    m_host = std::make_unique<QWidget>();
    m_host->resize(400, 300);
}

// The host goes first because it deletes the buttons parented to it, and they must not outlive the
// home they were created under.
void tst_Choice::cleanup()
{
    m_host.reset();
    m_home.reset();
}

// The selected value 50 is in neither option. The label then falls back to "Choose", but the dot
// callback is still asked about 50 itself, so the button shows red. Opening puts the cursor on row
// 0, since no row matches.
void tst_Choice::selectionOutsideTheOptions()
{
    auto *choice = new Choice(
        {{15, "15 minutes"}, {60, "1 hour"}}, 50,
        [](const QVariant &v) -> std::optional<QString> {
            return v.toInt() == 50 ? std::optional<QString>("#FF0000") : std::nullopt;
        },
        [](const QVariant &) {}, m_host.get());
    m_host->show();
    QCOMPARE(choice->label(), QStringLiteral("Choose"));
    QCOMPARE(choice->dotColor(), std::optional<QColor>(QColor(0xFF, 0, 0)));
    QCOMPARE(choice->width(), Choice::buttonWidth);
    QTest::mouseClick(choice, Qt::LeftButton);
    QVERIFY(choice->isOpen());
    ChoiceList *list = choice->list();
    QCOMPARE(list->cursor(), 0);
    QCOMPARE(list->shown().size(), qsizetype(2));
    for (const ChoiceOption &row : list->shown())
        QVERIFY(row.value != list->selected()); // no row carries the check mark
}

void tst_Choice::searchFieldFromThirteen_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("search");
    QTest::addRow("12 options, no search") << 12 << false;
    QTest::addRow("13 options, a search") << 13 << true;
    QTest::addRow("24 options, a search") << 24 << true;
}

void tst_Choice::searchFieldFromThirteen()
{
    QFETCH(int, count);
    QFETCH(bool, search);
    ChoiceList list(numbered(count), 0, {}, [](const QVariant &) {});
    QCOMPARE(list.searchField() != nullptr, search);
    // Without a search field the keyboard goes to the rows; with one, focusTarget() must be
    // something other than the rows.
    QCOMPARE(list.focusTarget() == list.rows(), !search);
    if (search) {
        // Filtering never hides the field.
        list.setQuery(QStringLiteral("nothing like it"));
        QVERIFY(list.searchField()->isVisibleTo(&list));
        QCOMPARE(list.shown().size(), qsizetype(0));
    }
    // The list shows at most 320 high and scrolls beyond.
    list.show();
    QVERIFY(list.rows()->parentWidget()->height() <= ChoiceList::maxListHeight);
}

// The expected rows keep the order of the options: "ar" gives Paris, Newark, Karachi because they
// stand at 2, 3 and 4. "zone" is in every value but in no label, so it must find nothing.
void tst_Choice::typingFiltersInOrderAndMovesTheCursor_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    QTest::addRow("lower case finds capitals") << "new" << QStringList{"New York", "Newark", "Renew"};
    QTest::addRow("any mix of case") << "NeW" << QStringList{"New York", "Newark", "Renew"};
    QTest::addRow("the middle of a label") << "ar" << QStringList{"Paris", "Newark", "Karachi"};
    QTest::addRow("blanks count as typed") << " y" << QStringList{"New York"};
    QTest::addRow("values are never searched") << "zone" << QStringList{};
}

void tst_Choice::typingFiltersInOrderAndMovesTheCursor()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    QList<ChoiceOption> options;
    // Exactly 13 names, the smallest number that brings the search field; removing one would leave
    // nothing to type into.
    for (const char *name : {"Tokyo", "New York", "Paris", "Newark", "Karachi", "Renew", "Oslo", "Lima",
                             "Cairo", "Rome", "Seoul", "Quito", "Accra"})
        options.append({QStringLiteral("zone/") + name, name});
    auto *choice = new Choice(
        options, QStringLiteral("zone/Oslo"), [](const QVariant &) {}, m_host.get());
    m_host->show();
    QTest::mouseClick(choice, Qt::LeftButton);
    ChoiceList *list = choice->list();
    QVERIFY(list->searchField());
    QCOMPARE(list->cursor(), 6); // Oslo
    QTest::keyClicks(list->searchField(), typed);
    QStringList shown;
    for (const ChoiceOption &row : list->shown())
        shown.append(row.label);
    QCOMPARE(shown, rows);
    // The cursor leaves row 6 for the first remaining row. It also reads 0 when the filter leaves
    // no rows, so a cursor of 0 does not prove that there is a row to pick.
    QCOMPARE(list->cursor(), 0);
}

// Return is pressed right after filtering and again after Down, so neither the reset cursor nor a
// moved one may pick from an empty list. The list must also stay open, letting the user correct
// the text.
void tst_Choice::noMatchLeavesReturnIdle()
{
    int picks = 0;
    QList<ChoiceOption> options = numbered(14);
    auto *choice = new Choice(
        options, 3, [&](const QVariant &) { ++picks; }, m_host.get());
    m_host->show();
    QTest::mouseClick(choice, Qt::LeftButton);
    QTest::keyClicks(choice->list()->searchField(), QStringLiteral("xyz"));
    QCOMPARE(choice->list()->shown().size(), qsizetype(0));
    QTest::keyClick(choice->list()->searchField(), Qt::Key_Return);
    QTest::keyClick(choice->list()->searchField(), Qt::Key_Down);
    QTest::keyClick(choice->list()->searchField(), Qt::Key_Return);
    QCOMPARE(picks, 0);
    QVERIFY(choice->isOpen());
}

// Down twice from 18 of 20 reaches 19 and stops there; it does not wrap to 0. Those 20 options
// also bring the search field, so that row covers arrows typed into the field as well.
void tst_Choice::arrowsClamp_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("cursor");
    QTest::addRow("Down on the last row stays") << 4 << 3 << QList<int>{Qt::Key_Down, Qt::Key_Down} << 3;
    QTest::addRow("Up on the first row stays") << 4 << 0 << QList<int>{Qt::Key_Up} << 0;
    QTest::addRow("End on one row goes to it") << 1 << 0 << QList<int>{Qt::Key_End} << 0;
    QTest::addRow("End then Home") << 6 << 2 << QList<int>{Qt::Key_End, Qt::Key_Home} << 0;
    QTest::addRow("End on six rows") << 6 << 2 << QList<int>{Qt::Key_End} << 5;
    QTest::addRow("Down twice from the second") << 6 << 1 << QList<int>{Qt::Key_Down, Qt::Key_Down} << 3;
    QTest::addRow("keys in the search field") << 20 << 18 << QList<int>{Qt::Key_Down, Qt::Key_Down} << 19;
}

void tst_Choice::arrowsClamp()
{
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(QList<int>, keys);
    QFETCH(int, cursor);
    auto *choice = new Choice(
        numbered(count), selected, [](const QVariant &) {}, m_host.get());
    m_host->show();
    QTest::mouseClick(choice, Qt::LeftButton);
    ChoiceList *list = choice->list();
    QCOMPARE(list->cursor(), selected);
    for (int key : keys)
        QTest::keyClick(list->focusTarget(), Qt::Key(key));
    QCOMPARE(list->cursor(), cursor);
    // The cursor's row is scrolled into view.
    const QRect row = list->rowRect(cursor);
    // rowRect() is in the coordinates of rows(), which slides inside the viewport as it scrolls.
    // The corner is mapped first so that the comparison is against the part on screen, from 0 to
    // the viewport's height.
    const QWidget *viewport = list->rows()->parentWidget();
    const QPoint top = list->rows()->mapTo(viewport, row.topLeft());
    QVERIFY(top.y() >= 0 && top.y() + row.height() <= viewport->height());
}

void tst_Choice::clickAndReturnPickOnceAndClose_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::addRow("a click on a row") << true;
    QTest::addRow("Return on the cursor's row") << false;
}

// Both ways end on row 2, Gamma: the click aims at its centre, the keyboard goes down twice from
// row 0. The whole list of picked values is compared, so a second callback for the same pick would
// fail too.
void tst_Choice::clickAndReturnPickOnceAndClose()
{
    QFETCH(bool, byClick);
    QList<QVariant> picked;
    auto *choice = new Choice(
        {{"a", "Alpha"}, {"b", "Beta"}, {"c", "Gamma"}}, "a",
        [&](const QVariant &value) { picked.append(value); }, m_host.get());
    m_host->show();
    QTest::mouseClick(choice, Qt::LeftButton);
    ChoiceList *list = choice->list();
    QVERIFY(choice->popover()->windowFlags().testFlag(Qt::Popup));
    if (byClick) {
        QTest::mouseClick(list->rows(), Qt::LeftButton, {}, list->rowRect(2).center());
    } else {
        QTest::keyClick(list->focusTarget(), Qt::Key_Down);
        QTest::keyClick(list->focusTarget(), Qt::Key_Down);
        QTest::keyClick(list->focusTarget(), Qt::Key_Return);
    }
    QCOMPARE(picked, QList<QVariant>{QVariant("c")});
    QVERIFY(!choice->isOpen());
    // isOpen() is already false here, but Qt may still have the popup active until events run.
    // Waiting keeps the next click from going to the old popup.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // A second click opens a fresh list on the (unchanged) selection.
    QTest::mouseClick(choice, Qt::LeftButton);
    QVERIFY(choice->isOpen());
    // The callback only records the value and does not change the button's selection, so the
    // cursor is back on "a" at row 0, not on the picked Gamma.
    QCOMPARE(choice->list()->cursor(), 0);
    QCOMPARE(choice->list()->query(), QString());
}

// "#f80" doubles each digit to FF, 88, 00. "teal" is a name QColor itself knows, so the accent
// there shows that colour names are not accepted. The QColor() in the accent rows is a filler that
// is not compared.
void tst_Choice::dots_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accent");
    QTest::addColumn<QColor>("colour");
    QTest::addRow("six digits") << "#2F7FD8" << false << QColor(0x2F, 0x7F, 0xD8);
    QTest::addRow("three digits doubled") << "#f80" << false << QColor(0xFF, 0x88, 0x00);
    QTest::addRow("not a colour gives the accent") << "teal" << true << QColor();
    QTest::addRow("empty gives the accent") << "" << true << QColor();
}

void tst_Choice::dots()
{
    QFETCH(QString, text);
    QFETCH(bool, accent);
    QFETCH(QColor, colour);
    // nullopt means no dot at all, while unreadable or empty text means a dot in the accent;
    // "none" covers the first, the table the second.
    const ChoiceDot dot = [text](const QVariant &v) -> std::optional<QString> {
        if (v.toString() == "none") return std::nullopt;
        return text;
    };
    auto *choice = new Choice(
        {{"x", "X"}, {"none", "None"}}, "x", dot, [](const QVariant &) {}, m_host.get());
    const QColor expected = accent ? Theme::accent() : colour;
    QCOMPARE(choice->dotColor(), std::optional<QColor>(expected));
    auto *plain = new Choice(
        {{"x", "X"}, {"none", "None"}}, "none", dot, [](const QVariant &) {}, m_host.get());
    QCOMPARE(plain->dotColor(), std::nullopt);
    // The dot is painted: its colour shows inside the capsule's left end.
    m_host->show();
    const QImage image = choice->grab().toImage();
    bool found = false;
    for (int x = 10; x < 24 && !found; ++x)
        found = image.pixelColor(x, image.height() / 2) == expected;
    QVERIFY(found);
}

// Value 2 occurs at rows 1 and 3; the cursor takes the first.
void tst_Choice::cursorStartsOnTheSelectedRow()
{
    ChoiceList list({{1, "One"}, {2, "Two"}, {3, "Three"}, {2, "Two again"}}, 2, {}, [](const QVariant &) {});
    QCOMPARE(list.cursor(), 1);
}

void tst_Choice::caseFoldingFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("holds");
    QTest::addRow("sharp s folds to ss") << "de_DE"
                                         << "Straße"
                                         << "STRASSE" << true;
    QTest::addRow("Greek final sigma") << "el_GR"
                                       << "ΟΔΟΣ"
                                       << "οδος" << true;
    QTest::addRow("English I is i") << "en_US"
                                    << "ISTANBUL"
                                    << "istanbul" << true;
    QTest::addRow("Turkish I is dotless") << "tr_TR"
                                          << "ISTANBUL"
                                          << "istanbul" << false;
    QTest::addRow("Turkish dotless pair") << "tr_TR"
                                          << "ISPARTA"
                                          << "ısparta" << true;
}

void tst_Choice::caseFoldingFollowsTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, part);
    QFETCH(bool, holds);
    QCOMPARE(CaseFold::contains(text, part, QLocale(locale)), holds);
}

// The test class is declared in a .cpp file, so its moc output is included below; without it the
// Q_OBJECT code would not link.
QTEST_MAIN(tst_Choice)
#include "tst_Choice.moc"
