/*
 * Checks the fill, edge and text colours an event gets from its own colour, its style name and the
 * active theme, and the fonts TesselType picks. Colours are compared as DynamicColor values, which
 * hold a light and a dark variant plus an alpha. The active theme is shared by the whole process:
 * initTestCase starts with "classic", and a test that switches theme goes back to it at its end,
 * because later tests read theme colours too.
 */
#include "calendar/look/EventSkin.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/TesselType.h"
#include "calendar/look/Theme.h"
#include "platform/Platform.h"
#include "support/TempHome.h"

#include <QFontInfo>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

class tst_EventSkin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void solidText_data();
    void solidText();
    void fills();
    void outlineUsesCardAndEventEdge();
    void tintedEdgeOnlyUnderContrast();
    void otherStyleDrawsLikeTinted();
    void design_data();
    void design();
    void serifDesignUsesBundledFont();

private:
    // As a member it exists before initTestCase runs and lasts through all the tests, so the theme
    // activations share one home.
    test::TempHome m_home;
};

void tst_EventSkin::initTestCase()
{
    TesselTheme::activate(QStringLiteral("classic"));
}

// The two neighbouring greys pin the switch-over point: 0x757575 still takes white text, and
// 0x767676, one step lighter per channel, takes near-black.
void tst_EventSkin::solidText_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<quint32>("text");
    QTest::addRow("white gets near-black") << quint32(0xFFFFFF) << quint32(0x0E0E10);
    QTest::addRow("black gets white") << quint32(0x000000) << quint32(0xFFFFFF);
    QTest::addRow("0x757575 still gets white") << quint32(0x757575) << quint32(0xFFFFFF);
    QTest::addRow("0x767676 gets near-black") << quint32(0x767676) << quint32(0x0E0E10);
    QTest::addRow("fallback blue gets white") << quint32(0x0A64D8) << quint32(0xFFFFFF);
    QTest::addRow("yellow gets near-black") << quint32(0xE3B505) << quint32(0x0E0E10);
}

void tst_EventSkin::solidText()
{
    QFETCH(quint32, colour);
    QFETCH(quint32, text);
    // Light and dark variants are equal because a solid fill is the same in both appearances, so
    // its text must be as well.
    const DynamicColor expected = Platform::dynamic(text, text);
    QCOMPARE(EventSkin::ink(colour, QStringLiteral("solid")), expected);
    QCOMPARE(EventSkin::ink2(colour, QStringLiteral("solid")), expected);
    // Ties the yes-or-no answer to the text colour: true exactly in the rows that expect
    // EventSkin::darkText.
    QCOMPARE(EventSkin::blackOn(colour), text == EventSkin::darkText);
}

void tst_EventSkin::fills()
{
    const quint32 red = 0xE0463A;
    QCOMPARE(EventSkin::fill(red, QStringLiteral("solid")), Platform::dynamic(red, red));
    QCOMPARE(EventSkin::fill(red, QStringLiteral("solid"), true).alpha, 0.6);
    QCOMPARE(EventSkin::fill(red, QStringLiteral("tinted")).alpha, 0.22);
    // A tentative event has its alpha scaled by 0.55: 0.22 * 0.55 = 0.121. The product need not be
    // exact in binary, hence the fuzzy comparison.
    QVERIFY(qFuzzyCompare(EventSkin::fill(red, QStringLiteral("tinted"), true).alpha, 0.121));
    // The last argument replaces the base alpha of 0.22, and the tentative factor still applies:
    // 0.4 * 0.55 = 0.22.
    QVERIFY(qFuzzyCompare(EventSkin::fill(red, QStringLiteral("tinted"), true, 0.4).alpha, 0.22));
    QCOMPARE(EventSkin::fill(red, QStringLiteral("tinted")).light, red);
    // Text on a tinted event comes from the theme and not from the event's colour, unlike on a
    // solid one.
    QCOMPARE(EventSkin::ink(red, QStringLiteral("tinted")), Theme::ink());
    QCOMPARE(EventSkin::ink2(red, QStringLiteral("tinted")), Theme::ink2());
}

void tst_EventSkin::outlineUsesCardAndEventEdge()
{
    // A theme with a dark card of its own shows that the outline fill follows the active theme;
    // the expected pair is white for light and 0x121829 for dark.
    TesselTheme::activate(QStringLiteral("midnight"));
    const quint32 green = 0x46A758;
    // Being tentative does not fade an outline event, so both passes expect the same opaque card
    // colour.
    for (bool tentative : {false, true}) {
        QCOMPARE(EventSkin::fill(green, QStringLiteral("outline"), tentative),
                 Platform::dynamic(0xFFFFFF, 0x121829));
        QCOMPARE(EventSkin::edge(green, QStringLiteral("outline")), Platform::dynamic(green, green));
    }
    QCOMPARE(EventSkin::edge(green, QStringLiteral("solid")).alpha, 0.0);
    TesselTheme::activate(QStringLiteral("classic"));
}

// The tinted style has an invisible edge (alpha 0) under "classic" and gains one in the event's
// colour at 0.9 under "contrast".
void tst_EventSkin::tintedEdgeOnlyUnderContrast()
{
    const quint32 blue = 0x2F7FD8;
    TesselTheme::activate(QStringLiteral("classic"));
    QCOMPARE(EventSkin::edge(blue, QStringLiteral("tinted")).alpha, 0.0);
    TesselTheme::activate(QStringLiteral("contrast"));
    QCOMPARE(EventSkin::edge(blue, QStringLiteral("tinted")), Platform::dynamic(blue, blue).withAlpha(0.9));
    // An unknown style borrows the tinted fill but not this edge, even under "contrast".
    QCOMPARE(EventSkin::edge(blue, QStringLiteral("stripes")).alpha, 0.0);
    TesselTheme::activate(QStringLiteral("classic"));
}

void tst_EventSkin::otherStyleDrawsLikeTinted()
{
    const quint32 teal = 0x1FA5A0;
    QCOMPARE(EventSkin::fill(teal, QStringLiteral("stripes")),
             EventSkin::fill(teal, QStringLiteral("tinted")));
    // Style names are matched with their case, so "Solid" is an unknown style and falls back to
    // the tinted fill.
    QCOMPARE(EventSkin::fill(teal, QStringLiteral("Solid"), true),
             EventSkin::fill(teal, QStringLiteral("tinted"), true));
    QCOMPARE(EventSkin::edge(teal, QStringLiteral("stripes")).alpha, 0.0);
    QCOMPARE(EventSkin::ink(teal, QStringLiteral("stripes")), Theme::ink());
}

// Only the exact lower-case names select a design; other text, the empty one included, gives the
// standard design. The enum travels as an int so that the column needs no registered type.
void tst_EventSkin::design_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("design");
    QTest::addRow("rounded") << "rounded" << int(TesselType::Design::rounded);
    QTest::addRow("serif") << "serif" << int(TesselType::Design::serif);
    QTest::addRow("Serif with a capital S") << "Serif" << int(TesselType::Design::standard);
    QTest::addRow("default") << "default" << int(TesselType::Design::standard);
    QTest::addRow("empty") << "" << int(TesselType::Design::standard);
}

void tst_EventSkin::design()
{
    QFETCH(QString, type);
    QFETCH(int, design);
    QCOMPARE(int(TesselType::design(type)), design);
}

void tst_EventSkin::serifDesignUsesBundledFont()
{
    const QString family = TesselType::serifFamily();
    QVERIFY(family.contains(QStringLiteral("Garamond")));
    QFont base;
    base.setPointSize(20);
    const QFont serif = TesselType::apply(TesselType::Design::serif, base);
    // QFontInfo reports the font actually found, whereas QFont::family() only repeats the request.
    // A font that failed to load would therefore show up here as a substitute family.
    QCOMPARE(QFontInfo(serif).family(), family);
    QCOMPARE(serif.pointSize(), 20);
    // The standard design hands the font back unchanged.
    QCOMPARE(TesselType::apply(TesselType::Design::standard, base), base);
}

// The font checks need a GUI application object, so the guiless main is not enough here.
QTEST_MAIN(tst_EventSkin)
#include "tst_EventSkin.moc"
