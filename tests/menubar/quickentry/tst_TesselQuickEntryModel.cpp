/*
 * Checks the quick-entry model and the view on top of it without a global grab or a second
 * program. QuickWorld supplies a temporary home, a fixed clock and a view, and counts the close
 * requests the shared model passes on. The tests then type into the panel, change stored values or
 * call willOpen(), and read the view back. The model is one shared object, so its counts and flags
 * carry over between tests, which therefore compare with an earlier value or set a known one
 * first.
 */
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "menubar/quickentry/QuickEntryHotkey.h"
#include "menubar/quickentry/TesselQuickEntryModel.h"
#include "menubar/quickentry/TesselQuickEntryView.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/DynamicColor.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using namespace tessel::menubar;

namespace {
// A view on the fixture's calendars (or none), whose window's close is counted.
struct QuickWorld
{
    // Declared first so that it is destroyed last: the view goes while the temporary home still
    // exists.
    test::TempHome home;
    int closes = 0;
    std::unique_ptr<TesselQuickEntryView> view;

    explicit QuickWorld(bool calendars = true)
    {
        qputenv("TZ", "Europe/Berlin");
        // The C library keeps the zone it has read, so it has to be told to read TZ again.
        tzset();
        // A fixed Wednesday morning at 10:00, so that times such as "3pm" mean the same, and still
        // lie ahead, on whatever day the tests run.
        Clock::setForTests(
            [] { return QDateTime(QDate(2026, 3, 4), QTime(10, 0), QTimeZone("Europe/Berlin")); });
        CalendarWriter::setLaunchArguments(QStringList{QStringLiteral("tessel-calendar")});
        if (calendars) test::VdirFixture::install(EventStore::mainRoot());
        // The model outlives this object, so the destructor must take the callback away again;
        // left in place it would count into a dead QuickWorld.
        TesselQuickEntryModel::shared().close = [this] { ++closes; };
        view = std::make_unique<TesselQuickEntryView>();
        view->show();
        // Comes after the view is built and the callback is set, as in a real opening, so the
        // tests start from a view that has just been opened.
        TesselQuickEntryModel::shared().willOpen();
    }
    ~QuickWorld()
    {
        TesselQuickEntryModel::shared().close = {};
        Clock::setForTests({});
        CalendarWriter::setLaunchArguments(std::nullopt);
    }
};
} // namespace

// The quick-entry model's shared state and chord names, and the window's content: its header, the
// panel or the access line, the notice after an add and the delayed close.
class tst_TesselQuickEntryModel : public QObject
{
    Q_OBJECT
private slots:
    void symbols_data();
    void symbols();
    void openingCountsAndClearsAdded();
    void settingAValueTwiceNotifiesOnce();
    void chords_data();
    void chords();
    void headerShowsTheStoredChord_data();
    void headerShowsTheStoredChord();
    void deniedAccessShowsTheTextOnly();
    void escapeInAnEmptyPanelClosesAtOnce();
    void afterAnAddTheWindowStaysEightSeconds();
    void storedAppearanceDecides_data();
    void storedAppearanceDecides();
};

// The stored names do not match the keys one to one: "opt-cmd-n" reads Ctrl+Alt+N, while "cmd"
// next to both "ctrl" and "opt" turns into Shift. "off" and names outside the list give an empty
// text.
void tst_TesselQuickEntryModel::symbols_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("text");
    QTest::addRow("default") << "ctrl-opt-space"
                             << "Ctrl+Alt+Space";
    QTest::addRow("with Shift") << "ctrl-opt-cmd-space"
                                << "Ctrl+Alt+Shift+Space";
    QTest::addRow("letter") << "opt-cmd-n"
                            << "Ctrl+Alt+N";
    QTest::addRow("off") << "off"
                         << "";
    QTest::addRow("unknown") << "cmd-k"
                             << "";
}

// The loop leaves "off" out because it has a label in the settings but no keys, so there the two
// texts differ. An unknown choice matches no entry and is checked only against the empty text.
void tst_TesselQuickEntryModel::symbols()
{
    QFETCH(QString, choice);
    QFETCH(QString, text);
    QCOMPARE(TesselQuickEntryModel::symbols(choice), text);
    // The settings' label is the same text for every chord.
    for (const auto &[value, label] : TesselQuickEntryModel::choices())
        if (value == choice && choice != QLatin1String("off")) QCOMPARE(label, text);
}

void tst_TesselQuickEntryModel::openingCountsAndClearsAdded()
{
    TesselQuickEntryModel &model = TesselQuickEntryModel::shared();
    // Other tests open the shared model too, so only the difference is meaningful.
    const int before = model.opens();
    model.setAdded(true);
    model.willOpen();
    QCOMPARE(model.opens(), before + 1);
    QVERIFY(!model.added());
}

void tst_TesselQuickEntryModel::settingAValueTwiceNotifiesOnce()
{
    TesselQuickEntryModel &model = TesselQuickEntryModel::shared();
    // Starts from a known value: were the flag still true from an earlier test, neither call below
    // would be a change and the spy would count 0 instead of 1.
    model.setAdded(false);
    QSignalSpy added(&model, &TesselQuickEntryModel::addedChanged);
    model.setAdded(true);
    model.setAdded(true);
    QCOMPARE(added.size(), 1);
    QSignalSpy opens(&model, &TesselQuickEntryModel::opensChanged);
    model.setOpens(model.opens());
    QCOMPARE(opens.size(), 0);
}

// Keysym 0 marks a choice that must give no chord. The others are 0x20 for the space bar and 0x6e
// for n, the unshifted letter even where Shift is part of the chord.
void tst_TesselQuickEntryModel::chords_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("keysym");
    QTest::addColumn<int>("modifiers");
    QTest::addRow("ctrl-opt-space") << "ctrl-opt-space" << 0x20
                                    << int(GlobalKeyGrab::control | GlobalKeyGrab::alt);
    QTest::addRow("ctrl-opt-cmd-space")
        << "ctrl-opt-cmd-space" << 0x20
        << int(GlobalKeyGrab::control | GlobalKeyGrab::alt | GlobalKeyGrab::shift);
    QTest::addRow("opt-cmd-n") << "opt-cmd-n" << 0x6e << int(GlobalKeyGrab::control | GlobalKeyGrab::alt);
    QTest::addRow("off") << "off" << 0 << 0;
    QTest::addRow("empty") << "" << 0 << 0;
}

void tst_TesselQuickEntryModel::chords()
{
    QFETCH(QString, choice);
    QFETCH(int, keysym);
    QFETCH(int, modifiers);
    const std::optional<GlobalKeyGrab::Chord> chord = QuickEntryHotkey::combo(choice);
    QCOMPARE(chord.has_value(), keysym != 0);
    if (chord) {
        QCOMPARE(int(chord->keysym), keysym);
        QCOMPARE(int(chord->modifiers), modifiers);
    }
}

void tst_TesselQuickEntryModel::headerShowsTheStoredChord_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("glyphs");
    QTest::addRow("letter") << "opt-cmd-n"
                            << "Ctrl+Alt+N";
    QTest::addRow("off") << "off"
                         << "";
    QTest::addRow("outside the choices") << "hyper-x"
                                         << "";
}

// The choice is stored after the view was built and opened, so the header has to follow the stored
// value rather than keep what it read at the start.
void tst_TesselQuickEntryModel::headerShowsTheStoredChord()
{
    QFETCH(QString, choice);
    QFETCH(QString, glyphs);
    QuickWorld world;
    Defaults::standard().setValue(QString::fromLatin1(TesselQuickEntryModel::hotkeyKey), choice);
    QCOMPARE(world.view->glyphs(), glyphs);
}

// Each change of access is followed by willOpen(), the point at which the view is expected to swap
// the panel for the access line or back. Write-only access is enough for the panel, since adding
// an event needs no reading.
void tst_TesselQuickEntryModel::deniedAccessShowsTheTextOnly()
{
    QuickWorld world;
    QVERIFY(world.view->panel());
    QVERIFY(!world.view->accessShown());
    EventStore::setAccessOverride(EventStore::Access::denied);
    TesselQuickEntryModel::shared().willOpen();
    QVERIFY(world.view->accessShown());
    QVERIFY(!world.view->panel());
    EventStore::setAccessOverride(EventStore::Access::writeOnly);
    TesselQuickEntryModel::shared().willOpen();
    QVERIFY(world.view->panel());
    // The override is static and would otherwise stay in force for the tests that follow.
    EventStore::setAccessOverride(std::nullopt);
}

void tst_TesselQuickEntryModel::escapeInAnEmptyPanelClosesAtOnce()
{
    QuickWorld world;
    QVERIFY(world.view->panel());
    QTest::keyClick(world.view->panel()->field(), Qt::Key_Escape);
    // No time is advanced, so the close has to come straight from the key press, unlike the
    // delayed one after an add.
    QCOMPARE(world.closes, 1);
}

void tst_TesselQuickEntryModel::afterAnAddTheWindowStaysEightSeconds()
{
    QuickWorld world;
    // Stands in for real waiting: delays run out only as far as the test advances them.
    ShellDelay::Timeline timeline;
    CalendarWriter::setForceDryRun(true);
    QLineEdit *field = world.view->panel()->field();
    QTest::keyClicks(field, QStringLiteral("Call Bo at 3pm"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(TesselQuickEntryModel::shared().added());
    QVERIFY(world.view->toastShown());
    QCOMPARE(world.closes, 0);
    // Tests the exact limit: at one millisecond short of the 8 s nothing has closed, and the one
    // millisecond more closes it.
    timeline.advance(TesselQuickEntryView::addedStayMs - 1);
    QCOMPARE(world.closes, 0);
    timeline.advance(1);
    QCOMPARE(world.closes, 1);

    // Opened again within the 8 s: the old wait leaves it open, and the old notice stops showing.
    QTest::keyClicks(world.view->panel()->field(), QStringLiteral("Tea at 4pm"));
    QTest::keyClick(world.view->panel()->field(), Qt::Key_Return);
    // Two seconds into the second wait the window is opened again. Advancing a further 8 s reaches
    // 10 s after the add, well past the old limit, and the count stays at 1 because the reopening
    // cancelled that wait.
    timeline.advance(2000);
    TesselQuickEntryModel::shared().willOpen();
    QVERIFY(!world.view->toastShown());
    timeline.advance(TesselQuickEntryView::addedStayMs);
    QCOMPARE(world.closes, 1);
    CalendarWriter::setForceDryRun(false);
}

// "light" and "dark" win over the desktop; "system" and text that is no known setting take the
// desktop's side, so "sepia" on a light desktop stays light.
void tst_TesselQuickEntryModel::storedAppearanceDecides_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("desktopDark");
    QTest::addColumn<bool>("dark");
    QTest::addRow("light on a dark desktop") << "light" << true << false;
    QTest::addRow("dark on a light desktop") << "dark" << false << true;
    QTest::addRow("system follows") << "system" << true << true;
    QTest::addRow("other text follows") << "sepia" << false << false;
}

void tst_TesselQuickEntryModel::storedAppearanceDecides()
{
    QFETCH(QString, stored);
    QFETCH(bool, desktopDark);
    QFETCH(bool, dark);
    QuickWorld world;
    Appearance::Scope desktop(desktopDark);
    Defaults::standard().setValue(QStringLiteral("appearance"), stored);
    QCOMPARE(world.view->dark(), dark);
    // The palette is checked as well as the flag, since the flag alone would not show that the
    // colours were applied.
    QCOMPARE(tessel::DynamicColor::isDark(world.view->palette()), dark);
}

QTEST_MAIN(tst_TesselQuickEntryModel)
#include "tst_TesselQuickEntryModel.moc"
