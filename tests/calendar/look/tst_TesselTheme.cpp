/*
 * Checks the calendar's colour themes: which theme is active, how its colours are cached, and the
 * shades computed from it. Activation by id or from the stored setting changes one process-wide
 * active theme, and both TesselTheme::colors() and the Theme accessors then read from it. That
 * state carries over from slot to slot, so most slots activate the theme they need, and the first
 * depends on nothing having been activated yet. The build counter is how the caching tests tell a
 * reused colour set from a rebuilt one.
 */
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/TempHome.h"

#include <QGuiApplication>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Hands out a reference into the list behind all(), so it holds as long as that list does. qFatal
// aborts the program on an unknown id, which is why no value is returned after the loop.
const TesselTheme &themeNamed(const QString &id)
{
    for (const TesselTheme &theme : TesselTheme::all()) {
        if (theme.id == id) return theme;
    }
    qFatal("no theme %s", qPrintable(id));
}
} // namespace

class tst_TesselTheme : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs private slots in the order they are declared, so it is the place in this list
    // that makes it first.
    void noStoredIdMeansClassic(); // must run first: the active id is read once per process
    void nineThemesInOrder();
    void unknownIdGivesClassicColours();
    void activatingTheActiveIdKeepsTheCache();
    void activateStoredFollowsTheSetting();
    void heat_data();
    void heat();
    void mixEnds();
    void textPairs();
    void fixedTokens();
    void displayIsTheBoldAppFontOfTheSize();

private:
    // A member and not a local, so it is set up before the first slot reads a setting and stays
    // for the whole run.
    test::TempHome m_home;
};

void tst_TesselTheme::noStoredIdMeansClassic()
{
    // With an id already stored, the checks below would show that theme and say nothing about the
    // default.
    QVERIFY(!Defaults::standard().contains(QStringLiteral("theme.id")));
    QCOMPARE(TesselTheme::active().id, QStringLiteral("classic"));
    QCOMPARE(TesselTheme::colors().ground.resolve(false), QColor(0xFF, 0xFF, 0xFF));
    QCOMPARE(TesselTheme::colors().ground.resolve(true), QColor(0x1E, 0x1E, 0x1E));
    QCOMPARE(Theme::ground(), TesselTheme::colors().ground);
}

void tst_TesselTheme::nineThemesInOrder()
{
    QStringList ids;
    for (const TesselTheme &theme : TesselTheme::all())
        ids.append(theme.id);
    // The whole sequence is compared, so adding, dropping or moving a theme fails here.
    // tst_ThemeSwatch relies on the order too: it takes index 1 as the tessel theme.
    QCOMPARE(ids, (QStringList{"classic", "tessel", "graphite", "sage", "harbor", "rose", "midnight", "paper",
                               "contrast"}));
    const TesselTheme &rose = themeNamed(QStringLiteral("rose"));
    // The accented letter is spelled as its two UTF-8 bytes, which keeps the check independent of
    // the encoding the source is read in.
    QCOMPARE(rose.name, QString::fromUtf8("Ros\xC3\xA9"));
    QCOMPARE(rose.blurb, QStringLiteral("Blush and plum"));
    const TesselTheme &midnight = themeNamed(QStringLiteral("midnight"));
    // A Pair holds the light shade first and the dark one second.
    QCOMPARE(midnight.ground, (TesselTheme::Pair{0xF6F7FB, 0x0B1020}));
    QCOMPARE(midnight.now, (TesselTheme::Pair{0xC8102E, 0xFF6B7A}));
    QCOMPARE(themeNamed(QStringLiteral("contrast")).name, QStringLiteral("High contrast"));
    QCOMPARE(themeNamed(QStringLiteral("contrast")).line, (TesselTheme::Pair{0x8A8A8A, 0x7A7A7A}));
}

void tst_TesselTheme::unknownIdGivesClassicColours()
{
    TesselTheme::activate(QStringLiteral("removed-theme"));
    QCOMPARE(TesselTheme::active().id, QStringLiteral("classic"));
    QCOMPARE(TesselTheme::colors(), TesselColors(themeNamed(QStringLiteral("classic"))));
    // Read after colors() was called above, so any build the first activation caused is already
    // counted.
    const int builds = TesselTheme::colorBuilds();
    TesselTheme::activate(QStringLiteral("removed-theme"));
    QCOMPARE(TesselTheme::colors().accent.resolve(false), QColor(0x0A, 0x64, 0xD8));
    // Activating the same unknown id again must leave the cached colours in place; the accessor
    // call above would have triggered and counted a rebuild.
    QCOMPARE(TesselTheme::colorBuilds(), builds);
}

void tst_TesselTheme::activatingTheActiveIdKeepsTheCache()
{
    TesselTheme::activate(QStringLiteral("sage"));
    (void)TesselTheme::colors();
    // The discarded colors() call before this makes sure sage's set is built, so the count is a
    // settled starting point.
    const int builds = TesselTheme::colorBuilds();
    TesselTheme::activate(QStringLiteral("sage"));
    QCOMPARE(Theme::accent().resolve(false), QColor(0x3F, 0x6B, 0x4E));
    QCOMPARE(TesselTheme::colorBuilds(), builds);

    TesselTheme::activate(QStringLiteral("paper"));
    QCOMPARE(Theme::accent().resolve(true), QColor(0xE8, 0xE8, 0xE2));
    // A real change of theme costs exactly one build, counted after a Theme accessor has read the
    // new colours.
    QCOMPARE(TesselTheme::colorBuilds(), builds + 1);
    QCOMPARE(Theme::heat4(), Platform::dynamic(0xC0C0BD, 0x4B4B48));
    // Reading a second token, heat4, comes from the set already built and adds nothing to the
    // count.
    QCOMPARE(TesselTheme::colorBuilds(), builds + 1);
}

void tst_TesselTheme::activateStoredFollowsTheSetting()
{
    Defaults::standard().setValue(QStringLiteral("theme.id"), QStringLiteral("midnight"));
    TesselTheme::activateStored();
    QCOMPARE(TesselTheme::active().id, QStringLiteral("midnight"));
    // With the key gone the stored id falls back to classic, and the next slots start with no
    // setting left behind.
    Defaults::standard().remove(QStringLiteral("theme.id"));
    TesselTheme::activateStored();
    QCOMPARE(TesselTheme::activeId(), QStringLiteral("classic"));
}

// Levels run from 0, the plain ground, to 4, the strongest shade. Values outside are clamped: -3
// gives the ground and 9 gives level 4.
void tst_TesselTheme::heat_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("level");
    QTest::addColumn<TesselTheme::Pair>("shade");
    QTest::addRow("classic level 4") << "classic" << 4 << TesselTheme::Pair{0x80AEEB, 0x345A8A};
    QTest::addRow("paper level 4") << "paper" << 4 << TesselTheme::Pair{0xC0C0BD, 0x4B4B48};
    QTest::addRow("tessel level 2 from its table") << "tessel" << 2 << TesselTheme::Pair{0xEFDDB3, 0x3D311D};
    QTest::addRow("level -3 is the ground") << "classic" << -3 << TesselTheme::Pair{0xFFFFFF, 0x1E1E1E};
    QTest::addRow("level 0 is the ground") << "midnight" << 0 << TesselTheme::Pair{0xF6F7FB, 0x0B1020};
    QTest::addRow("level 9 is level 4") << "classic" << 9 << TesselTheme::Pair{0x80AEEB, 0x345A8A};
    // The tessel theme has its own table of shades, so the clamping has to hold on that path as
    // well as for the other themes.
    QTest::addRow("tessel level 9 is its level 4") << "tessel" << 9 << TesselTheme::Pair{0xDAAE66, 0x6D5424};
}

void tst_TesselTheme::heat()
{
    QFETCH(QString, theme);
    QFETCH(int, level);
    QFETCH(TesselTheme::Pair, shade);
    QCOMPARE(themeNamed(theme).heat(level), shade);
}

void tst_TesselTheme::mixEnds()
{
    // The first pair has six different bytes, so swapped channels would show; the second runs
    // downwards from white to black. Both ends must come back exactly, with no rounding loss.
    for (const auto &[a, b] :
         {std::pair<quint32, quint32>{0x123456, 0xABCDEF}, {0xFFFFFF, 0x000000}, {0x0, 0x7F7F7F}}) {
        QCOMPARE(TesselTheme::mix(a, b, 0.0), a);
        QCOMPARE(TesselTheme::mix(a, b, 1.0), b);
    }
    // Halves round away from zero: 0.5 of 0 and 1 is 1.
    QCOMPARE(TesselTheme::mix(0x000000, 0x010101, 0.5), quint32(0x010101));
}

void tst_TesselTheme::textPairs()
{
    for (const TesselTheme &theme : TesselTheme::all()) {
        const auto pairs = theme.textPairs();
        // QCOMPARE leaves the slot on failure, so a shorter list never reaches first(), at(9) or
        // last() below.
        QCOMPARE(pairs.size(), 19);
        QCOMPARE(pairs.first().name, QStringLiteral("ink/ground"));
        QCOMPARE(pairs.first().foreground, theme.ink);
        QCOMPARE(pairs.first().background, theme.ground);
        QCOMPARE(pairs.at(9).name, QStringLiteral("onAccent/accent"));
        QCOMPARE(pairs.at(9).foreground, theme.onAccent);
        QCOMPARE(pairs.last().name, QStringLiteral("accentInk/card"));
    }
}

// These tokens must not follow the theme, so the same values are expected under two different
// ones.
void tst_TesselTheme::fixedTokens()
{
    for (const QString &id : {QStringLiteral("classic"), QStringLiteral("midnight")}) {
        TesselTheme::activate(id);
        // Decimal 10, 100, 207 is 0x0A64CF, the same colour todayInk has in light. today keeps it
        // in dark, while todayInk turns lighter there.
        QCOMPARE(Theme::today().resolve(false), QColor(10, 100, 207));
        QCOMPARE(Theme::today().resolve(true), QColor(10, 100, 207));
        QCOMPARE(Theme::todayInk().resolve(false), QColor(0x0A, 0x64, 0xCF));
        QCOMPARE(Theme::todayInk().resolve(true), QColor(0x5A, 0xA8, 0xFF));
        QCOMPARE(Theme::ok(), Platform::dynamic(0x2E6B4F, 0x4E9E7A));
    }
    QCOMPARE(Theme::radius, 16);
    QCOMPARE(Theme::label().pointSizeF(), 11.0);
    QCOMPARE(Theme::label().weight(), QFont::DemiBold);
}

void tst_TesselTheme::displayIsTheBoldAppFontOfTheSize()
{
    // The expected font starts from the application font and changes size and weight alone, so a
    // different family or style in display() would fail the comparison.
    const QFont title = Theme::display(28);
    QFont expected = QGuiApplication::font();
    expected.setPointSizeF(28);
    expected.setWeight(QFont::Bold);
    QCOMPARE(title, expected);
    QCOMPARE(title.pointSizeF(), 28.0);
    QCOMPARE(title.weight(), QFont::Bold);
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it,
// at the end.
QTEST_MAIN(tst_TesselTheme)
#include "tst_TesselTheme.moc"
