/*
 * Checks a palette whose answers hang on process-wide state: the appearance override, the
 * application's palette, the stored theme.id and the font registration. A case sets the state it
 * needs, asks Theme for a colour or font and compares the result, mostly by the low 24 bits of the
 * RGB value so that alpha stays out of it. cleanup() puts the override, the font folder and the
 * registration back between cases, while the palette and the stored theme are put back by the
 * cases that change them.
 */
#include "calendar/look/TesselTheme.h"
#include "menubar/kit/Theme.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The menu bar face's palette: the colour-text parser, contrast, the status green and the alert
// colours across appearances, the theme colours, and the display fonts.
class tst_Theme : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void hexParses_data();
    void hexParses();
    void hexFallback();
    void contrast_data();
    void contrast();
    void okFollowsAppearance();
    void alertColoursNeverChange();
    void themeColoursFollowTheStoredTheme();
    void fontsRegisterOnce();
    void missingFontsFallBack();
};

// QtTest runs this after each test function and each data row, also when a check failed and the
// case returned early, so a forced appearance cannot reach the next case.
void tst_Theme::cleanup()
{
    Appearance::shared().setOverride(std::nullopt);
    // missingFontsFallBack() leaves the folder set to a temporary directory that has been deleted
    // by now.
    Theme::setFontFolderForTesting(QStringLiteral(":/fonts"));
    Theme::resetFontsForTesting();
}

void tst_Theme::hexParses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: the fallback
    // Three digits are doubled one by one: a, b, c become AA, BB, CC.
    QTest::addRow("#abc") << "#abc" << 0xAABBCC;
    QTest::addRow("abc") << "abc" << 0xAABBCC;
    QTest::addRow("aabbcc") << "aabbcc" << 0xAABBCC;
    QTest::addRow("upper case") << "#AABBCC" << 0xAABBCC;
    QTest::addRow("spaces and hashes at both ends") << "  ## 1A2B3C # " << 0x1A2B3C;
    // The sign counts towards the six characters, so five digits pass here while a bare "ABCDE"
    // falls back. The value is 0x12345, which leaves red at 01.
    QTest::addRow("plus and five digits") << "+12345" << 0x012345;
    // A minus gets through only with a value of zero; "-12345" below has the same length and falls
    // back.
    QTest::addRow("minus and zeros") << "-00000" << 0;
    QTest::addRow("empty") << "" << -1;
    QTest::addRow("lone hash") << "#" << -1;
    QTest::addRow("eight digits") << "#AABBCCDD" << -1;
    QTest::addRow("five digits") << "ABCDE" << -1;
    QTest::addRow("six non-hex letters") << "zzzzzz" << -1;
    // The trimming takes spaces and hashes alone. The tab stays, making seven characters.
    QTest::addRow("leading tab is not trimmed") << "\t1A2B3C" << -1;
    QTest::addRow("minus and digits") << "-12345" << -1;
    // Six characters long, so it is the x that fails it and not the length.
    QTest::addRow("a 0x prefix") << "0x1234" << -1;
    QTest::addRow("a space inside") << "#11 233" << -1;
}

void tst_Theme::hexParses()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    // No row expects 0x010203, so a fallback cannot pass for a parsed colour.
    const QColor fallback(1, 2, 3);
    const QColor got = Theme::hex(text, fallback);
    // Black is a valid result with the value 0, which is why the fallback is marked by a negative
    // number.
    if (expected < 0)
        QCOMPARE(got, fallback);
    else
        QCOMPARE(got.rgb() & 0xFFFFFF, quint32(expected));
    // Holds on both branches: a parsed colour is opaque, and so is this fallback.
    QCOMPARE(got.alphaF(), 1.0f);
}

void tst_Theme::hexFallback()
{
    // Without a fallback a failed parse gives the alert gold.
    QCOMPARE(Theme::hex(QStringLiteral("nope")).rgb() & 0xFFFFFF, 0xC9A468u);
    QCOMPARE(Theme::hex(QStringLiteral("#2E6B4F")).rgb() & 0xFFFFFF, 0x2E6B4Fu);
}

void tst_Theme::contrast_data()
{
    QTest::addColumn<quint32>("a");
    QTest::addColumn<quint32>("b");
    QTest::addColumn<double>("ratio");
    // The WCAG formula adds 0.05 to each luminance: (1.0 + 0.05) / (0.0 + 0.05) = 21.
    QTest::addRow("white on black") << 0xFFFFFFu << 0x000000u << 21.0;
    QTest::addRow("black on white (symmetric)") << 0x000000u << 0xFFFFFFu << 21.0;
    QTest::addRow("a colour with itself") << 0xC9A468u << 0xC9A468u << 1.0;
    // The grey's luminance is about 0.1845, so the ratio is 1.05 / 0.2345, or about 4.478.
    QTest::addRow("mid grey on white") << 0x777777u << 0xFFFFFFu << 4.4781;
}

void tst_Theme::contrast()
{
    QFETCH(quint32, a);
    QFETCH(quint32, b);
    QFETCH(double, ratio);
    // The expected ratio is rounded to four decimals, hence the tolerance. The message shows the
    // ratio that was computed.
    QVERIFY2(qAbs(Contrast::ratio(a, b) - ratio) < 0.001, qPrintable(QString::number(Contrast::ratio(a, b))));
    QCOMPARE(Contrast::ratio(a, b), Contrast::ratio(b, a));
    QCOMPARE(Contrast::lum(0xFFFFFF), 1.0);
    QCOMPARE(Contrast::lum(0x000000), 0.0);
}

void tst_Theme::okFollowsAppearance()
{
    Appearance::shared().setOverride(false);
    QCOMPARE(Theme::ok().rgb() & 0xFFFFFF, 0x2E6B4Fu);
    Appearance::shared().setOverride(true);
    QCOMPARE(Theme::ok().rgb() & 0xFFFFFF, 0x4E9E7Au);
    // Without an override (and no settings portal here) it follows the palette's lightness.
    Appearance::shared().setOverride(std::nullopt);
    // The palette belongs to the whole application, so it is kept here and set again at the end.
    const QPalette saved = QGuiApplication::palette();
    QPalette darkPalette = saved;
    // Changing the Window colour alone must be enough to switch the green.
    darkPalette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    QGuiApplication::setPalette(darkPalette);
    QCOMPARE(Theme::ok().rgb() & 0xFFFFFF, 0x4E9E7Au);
    QPalette lightPalette = saved;
    lightPalette.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF2));
    QGuiApplication::setPalette(lightPalette);
    QCOMPARE(Theme::ok().rgb() & 0xFFFFFF, 0x2E6B4Fu);
    QGuiApplication::setPalette(saved);
}

void tst_Theme::alertColoursNeverChange()
{
    // Paired by position with the list built in the loop; a colour added to one needs its partner
    // at the same place in the other.
    const QList<quint32> expected = {0x241F17, 0x121110, 0xF4EFE6, 0xC9C2B4,
                                     0xC9A468, 0xD8B77B, 0x141005, 0xB9B1A2};
    for (bool dark : {false, true}) {
        Appearance::shared().setOverride(dark);
        const QList<QColor> got = {Theme::Alert::groundTop(), Theme::Alert::ground(),
                                   Theme::Alert::ink(),       Theme::Alert::ink2(),
                                   Theme::Alert::gold(),      Theme::Alert::goldHover(),
                                   Theme::Alert::onGold(),    Theme::Alert::keys()};
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got.at(i).rgb() & 0xFFFFFF, expected.at(i));
    }
    QCOMPARE(hex24(0x5B7A99).rgb(), QColor(0x5b, 0x7a, 0x99).rgb());
    // QColor keeps alpha as an integer, so 0.5 comes back only nearly equal.
    QVERIFY(qAbs(hex24(0x5B7A99, 0.5).alphaF() - 0.5f) < 0.01f);
}

void tst_Theme::themeColoursFollowTheStoredTheme()
{
    test::TempHome home;
    Appearance::shared().setOverride(false);
    QCOMPARE(Theme::ground().rgb() & 0xFFFFFF, 0xFFFFFFu); // classic
    QCOMPARE(Theme::accent().rgb() & 0xFFFFFF, 0x0A64D8u);
    Appearance::shared().setOverride(true);
    QCOMPARE(Theme::ground().rgb() & 0xFFFFFF, 0x1E1E1Eu);
    // The write must show in the very next call, with no reset or event loop turn between.
    Defaults::standard().setValue(QStringLiteral("theme.id"), QStringLiteral("tessel"));
    QCOMPARE(Theme::accent().rgb() & 0xFFFFFF, 0xC9A468u);
    Appearance::shared().setOverride(false);
    QCOMPARE(Theme::accent().rgb() & 0xFFFFFF, 0x8A6B3Cu);
    // Without the key the classic accent is back, here in its light form.
    Defaults::standard().remove(QStringLiteral("theme.id"));
    QCOMPARE(Theme::accent().rgb() & 0xFFFFFF, 0x0A64D8u);
}

void tst_Theme::fontsRegisterOnce()
{
    Theme::resetFontsForTesting();
    const QStringList before = QFontDatabase::families();
    QVERIFY(!Theme::fontsRegistered());
    Theme::registerFonts();
    QVERIFY(Theme::fontsRegistered());
    QCOMPARE(Theme::displayFamily(), QStringLiteral("Cormorant Garamond"));
    // Taken after the first registration, so the second call must add no family to it.
    const QStringList after = QFontDatabase::families();
    Theme::registerFonts();
    QCOMPARE(QFontDatabase::families(), after);
    QCOMPARE(Theme::display(20).families().value(0), QStringLiteral("Cormorant Garamond"));
    QCOMPARE(Theme::display(20).pixelSize(), 20);
    // The face really is the bundled serif.
    const QFont big = Theme::display(60);
    // QFontInfo reports the family that was matched, while QFont only repeats the one asked for.
    QVERIFY2(QFontInfo(big).family().contains(QStringLiteral("Garamond")),
             qPrintable(QFontInfo(big).family()));
    Q_UNUSED(before);
}

void tst_Theme::missingFontsFallBack()
{
    Theme::resetFontsForTesting();
    QTemporaryDir empty;
    Theme::setFontFolderForTesting(empty.path());
    // display() registers the fonts by itself: nothing here calls registerFonts(), yet the flag
    // below is set. Finding no font still counts as registered, with an empty family name, and the
    // font falls back to the application's family at the requested size.
    const QFont font = Theme::display(17);
    QVERIFY(Theme::fontsRegistered());
    QCOMPARE(Theme::displayFamily(), QString());
    QCOMPARE(font.pixelSize(), 17);
    QCOMPARE(font.family(), QGuiApplication::font().family());
}

QTEST_MAIN(tst_Theme)
#include "tst_Theme.moc"
