/*
 * Pins down how colour texts are read, the exact colours of the alert palette and the font behind
 * the display face. hex() runs once for each row of hex_data(), while the other tests compare
 * fixed values.
 */
#include "menubar/shell/Theme.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

using namespace tessel::menubar;

class tst_Theme : public QObject
{
    Q_OBJECT
private slots:
    void hex_data();
    void hex();
    void alertPalette();
    void displayFaceIsTheBundledSerif();
};

void tst_Theme::hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    // The colour expected whenever a text cannot be read and the caller names no fallback.
    const QColor gold = Theme::Alert::gold();
    QTest::addRow("six digits") << "#112233" << QColor(0x11, 0x22, 0x33);
    // Each digit stands for a pair: a becomes aa, b becomes bb, c becomes cc.
    QTest::addRow("three digits doubled") << "#abc" << QColor(0xaa, 0xbb, 0xcc);
    QTest::addRow("no hash") << "C9A468" << QColor(0xc9, 0xa4, 0x68);
    QTest::addRow("hashes and spaces around") << " ##3b82f6# " << QColor(0x3b, 0x82, 0xf6);
    QTest::addRow("five digits") << "#12345" << gold;
    QTest::addRow("eight digits") << "#11223344" << gold;
    QTest::addRow("not hexadecimal") << "#zzzzzz" << gold;
    // Six characters long, like the next row without its hash, so a check of the length alone
    // would let both through.
    QTest::addRow("a 0x prefix") << "0x1234" << gold;
    QTest::addRow("a space inside") << "#11 233" << gold;
    QTest::addRow("empty") << "" << gold;
}

void tst_Theme::hex()
{
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QCOMPARE(Theme::hex(text).rgba(), colour.rgba());
    // A fallback given by the caller takes the place of gold.
    QCOMPARE(Theme::hex(QStringLiteral("nope"), Qt::red), QColor(Qt::red));
}

void tst_Theme::alertPalette()
{
    QCOMPARE(Theme::Alert::groundTop().rgb(), QColor(0x24, 0x1f, 0x17).rgb());
    QCOMPARE(Theme::Alert::ground().rgb(), QColor(0x12, 0x11, 0x10).rgb());
    QCOMPARE(Theme::Alert::ink().rgb(), QColor(0xf4, 0xef, 0xe6).rgb());
    QCOMPARE(Theme::Alert::ink2().rgb(), QColor(0xc9, 0xc2, 0xb4).rgb());
    QCOMPARE(Theme::Alert::gold().rgb(), QColor(0xc9, 0xa4, 0x68).rgb());
    QCOMPARE(Theme::Alert::goldHover().rgb(), QColor(0xd8, 0xb7, 0x7b).rgb());
    QCOMPARE(Theme::Alert::onGold().rgb(), QColor(0x14, 0x10, 0x05).rgb());
    QCOMPARE(Theme::Alert::keys().rgb(), QColor(0xb9, 0xb1, 0xa2).rgb());
    QCOMPARE(hex24(0x5B7A99).rgb(), QColor(0x5b, 0x7a, 0x99).rgb());
    // Alpha is stored as an integer, so 0.5 may read back slightly off; 128 of 255, for instance,
    // is about 0.502.
    QVERIFY(qAbs(hex24(0x5B7A99, 0.5).alphaF() - 0.5f) < 0.01f);
}

void tst_Theme::displayFaceIsTheBundledSerif()
{
    const QFont f = Theme::display(60);
    QCOMPARE(f.pixelSize(), 60);
    // QFont only holds the family asked for. QFontInfo tells which one was really matched, so a
    // substituted font fails here.
    QVERIFY2(QFontInfo(f).family().contains(QStringLiteral("Garamond")), qPrintable(QFontInfo(f).family()));
}

QTEST_MAIN(tst_Theme)
#include "tst_Theme.moc"
