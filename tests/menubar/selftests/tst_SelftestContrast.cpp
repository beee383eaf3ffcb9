/*
 * Feeds the contrast check a tiny made-up theme and one fixed pair, and swaps its ratio
 * measurement for a lookup table, so a data row alone decides what passes. A row lists just the
 * pairs that deviate; fed() turns them into hash entries and compares the printed text and the
 * status exactly. The last test runs the check over the real themes and pins the counts it prints.
 */
#include "menubar/selftests/SelftestContrast.h"

#include <QHash>
#include <QTest>
#include <QTextStream>

using namespace tessel::menubar;
using tessel::calendar::TesselTheme;

namespace {
// A fed theme whose colours are just labels: the ratio function below decides every measure.
Selftests::ContrastTheme fedTheme()
{
    Selftests::ContrastTheme theme;
    theme.name = QStringLiteral("Ros\u00E9");
    // Each pair holds the light colour first and the dark one second: light is measured as 1 on 2,
    // dark as 3 on 4.
    theme.textPairs = {{QStringLiteral("ink/ground"), {0x01, 0x03}, {0x02, 0x04}}};
    theme.ink = {0x10, 0x11};
    // Light heat colours are 0x101 to 0x104 and dark ones 0x201 to 0x204. Ink 0x10 goes on the
    // light ones and 0x11 on the dark ones, so the entry "11 203 3" spoils level 3 in dark.
    theme.heat = {TesselTheme::Pair{0x101, 0x201}, {0x102, 0x202}, {0x103, 0x203}, {0x104, 0x204}};
    return theme;
}

quint64 contrastKey(quint32 foreground, quint32 background)
{
    // The cast must come before the shift, as shifting a 32-bit value by 32 is undefined. Order
    // matters: 1 on 2 gives 0x100000002, 2 on 1 gives 0x200000001.
    return (quint64(foreground) << 32) | background;
}
} // namespace

// The contrast check over fed themes and pairs: what it prints, line for line, and its status.
class tst_SelftestContrast : public QObject
{
    Q_OBJECT
private slots:
    void fed_data();
    void fed();
    void realThemesPass();
};

void tst_SelftestContrast::fed_data()
{
    QTest::addColumn<bool>("withTheme");
    // "foreground background ratio", hexadecimal colours: every other pair measures 7.
    QTest::addColumn<QStringList>("ratios");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("status");

    const QString pass1 =
        QStringLiteral("PASS contrast: 1 pairs and 2 theme pairs (1 themes) at AA or better, "
                       "light and dark (decoy white on gold refused)\n");
    QTest::addRow("everything holds") << true << QStringList{} << pass1 << 0;
    // The limit itself passes, for a theme pair and for the fixed pair alike.
    QTest::addRow("exactly 4.5 holds") << true << QStringList{"1 2 4.5", "20 21 4.5"} << pass1 << 0;
    QTest::addRow("4.49 fails with two decimals")
        << true << QStringList{"1 2 4.49"}
        << QStringLiteral("FAIL contrast Ros\u00E9 ink/ground light: 4.49:1\n\n") << 1;
    QTest::addRow("a dark text pair fails")
        << true << QStringList{"3 4 3.214"}
        << QStringLiteral("FAIL contrast Ros\u00E9 ink/ground dark: 3.21:1\n\n") << 1;
    // Both halves of heat3 fail here, yet the level is reported once and without a ratio.
    QTest::addRow("level 3 failing light and dark is one line")
        << true << QStringList{"10 103 2", "11 203 3"}
        << QStringLiteral("FAIL contrast Ros\u00E9 ink on heat3\n\n") << 1;
    QTest::addRow("a shade failing only in dark still fails")
        << true << QStringList{"11 201 4.4"} << QStringLiteral("FAIL contrast Ros\u00E9 ink on heat1\n\n")
        << 1;
    QTest::addRow("a fixed pair fails with its minimum")
        << true << QStringList{"20 21 4.1"}
        << QStringLiteral("FAIL contrast fixed pair: 4.10:1 (needs 4.5)\n\n") << 1;
    // The fixed pair is listed first but printed last: the output follows the order of the check,
    // not that of the entries.
    QTest::addRow("failures in both tables, in step order, one empty line")
        << true << QStringList{"20 21 1.5", "3 4 2", "10 104 1"}
        << QStringLiteral(
               "FAIL contrast Ros\u00E9 ink/ground dark: 2.00:1\nFAIL contrast Ros\u00E9 ink on heat4\n"
               "FAIL contrast fixed pair: 1.50:1 (needs 4.5)\n\n")
        << 1;
    QTest::addRow("a decoy that passes fails the check")
        << true << QStringList{"FFFFFF C9A468 4.5"}
        << QStringLiteral("FAIL contrast: the decoy (white on gold) passed\n") << 1;
    // The decoy line replaces the empty line that otherwise closes a failed run.
    QTest::addRow("the decoy line ends the run after other failures")
        << true << QStringList{"1 2 3", "FFFFFF C9A468 9"}
        << QStringLiteral("FAIL contrast Ros\u00E9 ink/ground light: 3.00:1\n"
                          "FAIL contrast: the decoy (white on gold) passed\n")
        << 1;
    QTest::addRow("no themes: smaller counts")
        << false << QStringList{}
        << QStringLiteral(
               "PASS contrast: 1 pairs and 0 theme pairs (0 themes) at AA or better, light and dark "
               "(decoy white on gold refused)\n")
        << 0;
}

void tst_SelftestContrast::fed()
{
    QFETCH(bool, withTheme);
    QFETCH(QStringList, ratios);
    QFETCH(QString, expected);
    QFETCH(int, status);

    // The decoy starts at 2.5, because the default of 7 below would make it pass in every row.
    // insert() overwrites an existing key, so a row can still give the decoy its own ratio.
    QHash<quint64, double> table{{contrastKey(0xFFFFFF, 0xC9A468), 2.5}};
    for (const QString &entry : ratios) {
        const QStringList parts = entry.split(QLatin1Char(' '));
        table.insert(contrastKey(parts[0].toUInt(nullptr, 16), parts[1].toUInt(nullptr, 16)),
                     parts[2].toDouble());
    }
    Selftests::ContrastInput input;
    if (withTheme) input.themes = {fedTheme()};
    input.fixed = {{QStringLiteral("fixed pair"), 0x20, 0x21}};
    input.ratio = [&table](quint32 a, quint32 b) { return table.value(contrastKey(a, b), 7.0); };

    QString printed;
    QTextStream out(&printed);
    QCOMPARE(Selftests::contrast(input, out), status);
    out.flush();
    QCOMPARE(printed, expected);
}

void tst_SelftestContrast::realThemesPass()
{
    QString printed;
    QTextStream out(&printed);
    QCOMPARE(Selftests::contrast(Selftests::ContrastInput::real(), out), 0);
    out.flush();
    // The counts are written out, so a theme or pair added to the real input needs a new text
    // here.
    QCOMPARE(printed,
             QStringLiteral("PASS contrast: 29 pairs and 342 theme pairs (9 themes) at AA or better, "
                            "light and dark (decoy white on gold refused)\n"));
}

QTEST_GUILESS_MAIN(tst_SelftestContrast)
#include "tst_SelftestContrast.moc"
