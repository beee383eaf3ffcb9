/*
 * Checks the small theme previews by rendering them off screen and reading single pixels. A swatch
 * takes its colours from the theme it was built with, not from the active one, and picks light or
 * dark from its palette. One test looks closely at a single swatch in both appearances; the other
 * lays all themes out on a sheet, samples them and saves the picture.
 */
#include "calendar/look/ThemeSwatch.h"
#include "platform/Platform.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QGridLayout>
#include <QStyle>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

class tst_ThemeSwatch : public QObject
{
    Q_OBJECT
private slots:
    void paintsItsOwnThemeWhateverIsActive();
    void allThemesSheet_data();
    void allThemesSheet();

private:
    test::TempHome m_home;
};

namespace {
// Dark differs from light in the Window role alone, so that role has to be enough for a swatch to
// choose its dark shades.
QPalette themeSwatchPalette(bool dark)
{
    QPalette palette = QApplication::style()->standardPalette();
    if (dark) palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    return palette;
}
} // namespace

void tst_ThemeSwatch::paintsItsOwnThemeWhateverIsActive()
{
    // Classic is active while the swatch shows tessel, so a swatch that read the active theme
    // would give the wrong pixels.
    TesselTheme::activate(QStringLiteral("classic"));
    const TesselTheme &tessel = TesselTheme::all().at(1);
    ThemeSwatch swatch(tessel);
    // The widget is never shown, so nothing else gives it its size; the pixel positions below
    // count on the hinted one.
    swatch.resize(swatch.sizeHint());
    for (bool dark : {false, true}) {
        // The same swatch gets both palettes in turn, so it must choose its shades when painting
        // and not once at construction.
        swatch.setPalette(themeSwatchPalette(dark));
        const QImage image = swatch.grab().toImage();
        const auto expect = [dark](const TesselTheme::Pair &p) {
            return Platform::rgb(dark ? p.dark : p.light);
        };
        QCOMPARE(image.pixelColor(5, 70), expect(tessel.ground));  // ground beside the card
        QCOMPARE(image.pixelColor(100, 50), expect(tessel.card));  // inside the card
        QCOMPARE(image.pixelColor(22, 52), expect(tessel.accent)); // the pill's left end
        // The sum comes to width - 16, measured from the right edge, where the strongest heat
        // shade is expected.
        QCOMPARE(image.pixelColor(swatch.width() - 10 - 1 * 15 + 3 + 6, 82), expect(tessel.heat(4)));
    }
    QCOMPARE(swatch.accessibleName(), QStringLiteral("Tessel"));
}

void tst_ThemeSwatch::allThemesSheet_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
}

void tst_ThemeSwatch::allThemesSheet()
{
    QFETCH(bool, dark);
    QWidget sheet;
    sheet.setPalette(themeSwatchPalette(dark));
    sheet.setAutoFillBackground(true);
    auto *grid = new QGridLayout(&sheet);
    grid->setSpacing(12);
    QList<ThemeSwatch *> swatches;
    for (int i = 0; i < TesselTheme::all().size(); ++i) {
        // Created without a parent; addWidget gives it to the sheet, which then deletes it and
        // passes its palette down to it.
        swatches.append(new ThemeSwatch(TesselTheme::all().at(i)));
        // Three to a row: index 7 lands in row 2, column 1.
        grid->addWidget(swatches.last(), i / 3, i % 3);
    }
    sheet.resize(sheet.sizeHint());
    const QImage image = sheet.grab().toImage();
    // Also makes sure that one image pixel is one widget pixel; with another device pixel ratio
    // the mapped points below would miss their targets.
    QCOMPARE(image.size(), sheet.size());
    // Every swatch on the sheet shows its own theme's ground and card in the sheet's appearance.
    for (int i = 0; i < swatches.size(); ++i) {
        const TesselTheme &theme = TesselTheme::all().at(i);
        const auto expect = [dark](const TesselTheme::Pair &p) {
            return Platform::rgb(dark ? p.dark : p.light);
        };
        const QString where = theme.name;
        // The theme's name goes into the message, because a bare failure inside the loop would not
        // tell which swatch was wrong.
        QVERIFY2(image.pixelColor(swatches.at(i)->mapTo(&sheet, QPoint(5, 70))) == expect(theme.ground),
                 qPrintable(where));
        QVERIFY2(image.pixelColor(swatches.at(i)->mapTo(&sheet, QPoint(100, 50))) == expect(theme.card),
                 qPrintable(where));
    }
    const test::ShotFolder shots(QStringLiteral("tst_ThemeSwatch"));
    // The file name depends on the appearance, so the second data row does not overwrite the first
    // one's picture.
    QVERIFY(image.save(
        shots.file(dark ? QStringLiteral("themes-dark.png") : QStringLiteral("themes-light.png"))));
}

QTEST_MAIN(tst_ThemeSwatch)
#include "tst_ThemeSwatch.moc"
