// The assistant's address row: what each state shows, that each button calls only its own action,
// and that a long address wraps and pushes the buttons down instead of being cut.

#include "calendar/assistant/TiverisAddressRow.h"
#include "calendar/assistant/TiverisButton.h"
#include "support/TempHome.h"

#include <QLabel>
#include <QLayout>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Callers vary only the address. The name stays "Blue Fern", which the row puts in front of the
// address with a comma when it shows it.
AddressSuggest::Suggestion rowFound(const QString &address = QStringLiteral("12 Main St, Springfield, IL"))
{
    return {QStringLiteral("Blue Fern"), address, 0.96, QStringLiteral("map"), 1, 2, 3};
}

// Packs order, number and emphasis of the buttons into one list, so a single comparison covers all
// three. A primary "Copy" would read "Copy*".
QStringList rowTitles(const TiverisAddressRow &row)
{
    QStringList titles;
    for (const TiverisButton *b : row.buttons())
        titles.append(b->text() + (b->primary() ? QStringLiteral("*") : QString()));
    return titles;
}
} // namespace

// Each test fills a Setup, builds a row from it and looks at the result through the row's
// accessors. The tests that measure or click also have to size the row themselves, since it has no
// parent layout to do so.
class tst_TiverisAddressRow : public QObject
{
    Q_OBJECT
private slots:
    void states_data();
    void states();
    void eachButtonCallsOnlyItsAction_data();
    void eachButtonCallsOnlyItsAction();
    void aLongAddressWraps();
    void theAddressTakesItsLinesAndNoMore_data();
    void theAddressTakesItsLinesAndNoMore();
};

// An applied address takes precedence: Undo is then the sole button, whether or not a suggestion
// is present or writing is allowed. In the found state, canWrite changes just the last button,
// which is the primary one.
void tst_TiverisAddressRow::states_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("canWrite");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("buttons"); // "*" marks the primary one
    QTest::newRow("found, writable") << true << false << true << "Tiveris found the address"
                                     << QStringList{"Not this", "Copy", "Use this address*"};
    QTest::newRow("found, not writable") << true << false << false << "Tiveris found the address"
                                         << QStringList{"Not this", "Copy", "Open in Maps*"};
    QTest::newRow("applied wins over found")
        << true << true << true << "Added by Tiveris" << QStringList{"Undo"};
    QTest::newRow("applied alone") << false << true << false << "Added by Tiveris" << QStringList{"Undo"};
    QTest::newRow("empty") << false << false << true << "" << QStringList{};
}

void tst_TiverisAddressRow::states()
{
    QFETCH(bool, found);
    QFETCH(bool, applied);
    QFETCH(bool, canWrite);
    QFETCH(QString, heading);
    QFETCH(QStringList, buttons);
    TiverisAddressRow::Setup setup;
    // Fields that are not set keep their defaults, so the "empty" row tests a setup with neither a
    // suggestion nor an applied address.
    if (found) setup.suggestion = rowFound();
    if (applied) setup.appliedOriginal = QStringLiteral("Blue Fern");
    setup.canWrite = canWrite;
    TiverisAddressRow row(setup);
    // A missing heading and one with empty text both pass as empty here.
    QCOMPARE(row.heading() ? row.heading()->text() : QString(), heading);
    QCOMPARE(rowTitles(row), buttons);
    // The address shows only in the found state, in its display form.
    QCOMPARE(row.addressLabel() != nullptr, found && !applied);
    // The label is null outside the found state, so its text can be read only behind this check.
    if (row.addressLabel())
        QCOMPARE(row.addressLabel()->text(), QStringLiteral("Blue Fern, 12 Main St, Springfield, IL"));
}

// The state columns are chosen so that the wanted button exists: "Open in Maps" needs canWrite to
// be false, and "Undo" needs an applied address.
void tst_TiverisAddressRow::eachButtonCallsOnlyItsAction_data()
{
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("canWrite");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("action");
    QTest::newRow("Use this address") << false << true << "Use this address"
                                      << "use";
    QTest::newRow("Open in Maps") << false << false << "Open in Maps"
                                  << "maps";
    QTest::newRow("Copy") << false << true << "Copy"
                          << "copy";
    QTest::newRow("Not this") << false << true << "Not this"
                              << "dismiss";
    QTest::newRow("Undo") << true << true << "Undo"
                          << "undo";
}

void tst_TiverisAddressRow::eachButtonCallsOnlyItsAction()
{
    QFETCH(bool, applied);
    QFETCH(bool, canWrite);
    QFETCH(QString, button);
    QFETCH(QString, action);
    // All five actions write to this one list. A second action, or the right one called twice,
    // makes the list longer than the single expected entry.
    QStringList called;
    TiverisAddressRow::Setup setup;
    setup.suggestion = rowFound();
    if (applied) setup.appliedOriginal = QStringLiteral("Blue Fern");
    setup.canWrite = canWrite;
    setup.onUse = [&] { called.append("use"); };
    setup.onMaps = [&] { called.append("maps"); };
    setup.onCopy = [&] { called.append("copy"); };
    setup.onDismiss = [&] { called.append("dismiss"); };
    setup.onUndo = [&] { called.append("undo"); };
    TiverisAddressRow row(setup);
    // The row needs its real size before the click, because the mouse event is sent to the centre
    // of the button's rectangle.
    row.resize(420, row.heightForWidth(420));
    row.show();
    TiverisButton *target = nullptr;
    for (TiverisButton *b : row.buttons())
        if (b->text() == button) target = b;
    // Stops with a clear failure when no button has the wanted title, before the pointer is used.
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    QCOMPARE(called, QStringList{action});

    // An action not given does nothing.
    TiverisAddressRow bare(TiverisAddressRow::Setup{rowFound(), std::nullopt, true, {}, {}, {}, {}, {}});
    // Nothing is compared afterwards: the check is that clicking returns normally. This setup is
    // in the found, writable state, so the buttons clicked are "Not this", "Copy" and "Use this
    // address".
    for (TiverisButton *b : bare.buttons())
        b->click();
}

void tst_TiverisAddressRow::aLongAddressWraps()
{
    const QString longAddress = QStringLiteral(
        "Suite 1400, 1 Harborfront Centre Promenade West, Building C Lobby, San Francisco, CA 94111-2204");
    TiverisAddressRow::Setup setup;
    setup.suggestion = rowFound(longAddress);
    setup.canWrite = true;
    TiverisAddressRow row(setup);
    const int height = row.heightForWidth(360);
    row.resize(360, height);
    row.show();
    // Forces the layout to run now. The sizes read below would otherwise depend on layout work
    // still waiting for the event loop.
    row.layout()->activate();
    QLabel *address = row.addressLabel();
    QCOMPARE(address->text(), QStringLiteral("Blue Fern, ") + longAddress);
    QVERIFY(address->wordWrap());
    const int oneLine = address->fontMetrics().lineSpacing();
    // With a line spacing of 17, for example, the label has to be at least 51 high. A label cut to
    // one or two lines fails.
    QVERIFY2(address->height() >= 3 * oneLine, qPrintable(QString::number(address->height())));
    // Every button sits below the address and inside the row.
    for (const TiverisButton *b : row.buttons()) {
        const QRect at(b->mapTo(&row, QPoint(0, 0)), b->size());
        // The mapped point lies just below the label's last pixel row. A label at y 40 that is 51
        // high gives 91, so a button starting at 91 touches it without overlapping.
        QVERIFY(at.top() >= address->mapTo(&row, QPoint(0, address->height())).y());
        QVERIFY2(QRect(QPoint(0, 0), row.size()).contains(at), qPrintable(b->text()));
        // A tall address must not squeeze the buttons: each keeps a height of at least 44 even in
        // the narrow row.
        QVERIFY(b->height() >= 44);
    }
}

// One address fits on a line at its width and the other does not, so the test catches both
// needless extra height and missing lines.
void tst_TiverisAddressRow::theAddressTakesItsLinesAndNoMore_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("oneLine");
    QTest::addRow("a short address, 440 wide")
        << QStringLiteral("12 Garden Road, Springfield") << 440 << true;
    QTest::addRow("a long one, 360 wide")
        << QStringLiteral("Suite 1400, 1 Harborfront Centre Promenade West, Building C Lobby, San Francisco")
        << 360 << false;
}

void tst_TiverisAddressRow::theAddressTakesItsLinesAndNoMore()
{
    QFETCH(QString, address);
    QFETCH(int, width);
    QFETCH(bool, oneLine);
    TiverisAddressRow::Setup setup;
    setup.suggestion = rowFound(address);
    setup.canWrite = true;
    TiverisAddressRow row(setup);
    row.show();
    const int height = row.heightForWidth(width);
    // QWidget returns -1 when a height does not depend on the width, so this also proves that the
    // row supports the calculation used for the resize.
    QVERIFY(height > 0);
    row.resize(width, height);
    row.layout()->activate();
    // The row is as tall as its lines: no gap above or below the address.
    QLabel *label = row.addressLabel();
    // The label must be exactly as high as its own width requires. More would show as a gap around
    // the text, and less would cut a line off.
    QCOMPARE(label->height(), label->heightForWidth(label->width()));
    // Below two line spacings means one line. The result is compared with the expected flag, so
    // the short address must not wrap and the long one must.
    QCOMPARE(label->height() < 2 * label->fontMetrics().lineSpacing(), oneLine);
}

QTEST_MAIN(tst_TiverisAddressRow)
#include "tst_TiverisAddressRow.moc"
