/*
 * Tests the drawing of single views into picture files, then the whole screenshot set and the
 * switches that start it. The render tests draw small real widgets and read pixels back from the
 * saved files. The set tests pass recording functions to Selftests::shots() instead; each call
 * becomes a ShotsCall, and the checks then compare the order of the names or look one up and read
 * its appearance, minutes and preferences. init() and cleanup() surround every test with a fresh
 * temporary home and clear the appearance override, which is shared by the whole process.
 */
#include "calendar/home/HomeState.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/shots/ShotPlaceholder.h"
#include "menubar/clock/MeetingPill.h"
#include "menubar/selftests/SelftestRender.h"
#include "menubar/selftests/SelftestShots.h"
#include "menubar/selftests/Selftests.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace tessel;
using namespace tessel::menubar;

// The screenshot renderer on real files, and the screenshot set's order, appearances, preference
// handling and result line, drawn through recording tools so that each name's state can be read.
class tst_SelftestShots : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void renderMissingFolderWritesNothing();
    void renderReplacesAFile();
    void renderDarkAndLightDifferOnlyInScheme();
    void renderMapsNoWindow();
    void renderWithoutAViewFails();
    void renderKeepsTheAskedSize_data();
    void renderKeepsTheAskedSize();
    void setNamesInOrder();
    void setAppearances_data();
    void setAppearances();
    void setRestoresPreferences_data();
    void setRestoresPreferences();
    void setStateAtEachShot();
    void failedRenderFailsAfterEveryAttempt();
    void switchesTakeTheirRows_data();
    void switchesTakeTheirRows();

private:
    std::unique_ptr<test::TempHome> m_home;
};

namespace {
// What one call of the tools drew: its name (without the folder and ".png"), appearance and minutes.
struct ShotsCall
{
    QString name;
    bool dark = false;
    // Stays -1 for a rendered view. Menu bar images carry 0 or more, and setNamesInOrder() counts
    // them by that.
    double minutes = -1;
    QVariantMap prefs; // the watched preferences at the time of the call
};

// The preferences stored with each call and compared before and after a set. A key that is missing
// here is not noticed when the set leaves it changed, so a preference newly used by the set
// belongs in this list.
const QStringList &shotsWatched()
{
    static const QStringList keys{QStringLiteral("menubar.panel"),
                                  QStringLiteral("wide.view"),
                                  QStringLiteral("wide.sidebar"),
                                  QStringLiteral("wide.entryOpen.shot"),
                                  QStringLiteral("templates.qa"),
                                  QStringLiteral("menubar.countdown.style"),
                                  QStringLiteral("menubar.countdown.color"),
                                  QStringLiteral("theme.id"),
                                  QStringLiteral("theme.eventStyle"),
                                  QStringLiteral("theme.sidebar"),
                                  QStringLiteral("theme.nowLine")};
    return keys;
}

QVariantMap shotsPrefs()
{
    QVariantMap out;
    // Absent keys are left out instead of stored as empty values. Looking one up later gives an
    // invalid QVariant, and comparing two snapshots also shows keys that were added or removed.
    for (const QString &key : shotsWatched())
        if (Defaults::standard().contains(key)) out.insert(key, Defaults::standard().value(key));
    return out;
}

// Records every call; no view is built and nothing is written. `fail` makes every call fail.
Selftests::ShotTools shotsRecorder(QList<ShotsCall> &calls, const QString &dir, bool fail = false)
{
    // Cuts off the folder with its slash and the four characters of ".png": with the folder
    // /h/set, /h/set/banner.png becomes banner. The folder is captured by value because the
    // function outlives this call inside the returned tools.
    const auto nameOf = [dir](const QString &path) {
        QString name = path.mid(dir.size() + 1);
        name.chop(4);
        return name;
    };
    // The first tool stands in for rendering a view, the second for drawing a menu bar image. Both
    // keep a reference to the list, so it has to outlive them.
    return {
        [&calls, nameOf, fail](const calendar::ShotView &, const QSizeF &, bool dark, const QString &path) {
            // The preferences are read during the call, while the set still has them changed for
            // this shot; afterwards they are already restored.
            calls.append({nameOf(path), dark, -1, shotsPrefs()});
            return !fail;
        },
        [&calls, nameOf, fail](bool dark, bool, const QString &, double minutes, const QString &path) {
            calls.append({nameOf(path), dark, minutes, shotsPrefs()});
            return !fail;
        }};
}

// The 135 names in the order the set writes them.
QStringList shotsExpected()
{
    QStringList names{"alert-full", "alert-card", "alert-nolink", "banner"};
    // Fifteen names for each look: three calendar pictures, four tour steps and eight settings
    // tabs. The whole light group comes before the dark one.
    for (const char *look : {"light", "dark"}) {
        const QString w = QString::fromUtf8(look);
        names << "panel-month-" + w << "panel-" + w << "window-calendar-" + w;
        for (const char *step : {"3", "5", "7", "8"})
            names << "tour-" + QString::fromUtf8(step) + "-" + w;
        for (const char *tab :
             {"general", "appearance", "events", "alerts", "calendars", "weather", "updates", "about"})
            names << "settings-" + QString::fromUtf8(tab) + "-" + w;
    }
    names << "window-calendar-day-light"
          << "window-calendar-month-light"
          << "window-calendar-quarter-light"
          << "window-calendar-year-light"
          << "window-calendar-nosidebar-light"
          << "window-calendar-search-light"
          << "window-calendar-nextweek-light"
          << "window-calendar-entry-light"
          << "window-calendar-entry-dark"
          << "quickentry-light"
          << "quickentry-dark"
          << "panel-signedout-light"
          << "settings-signedout-light"
          << "panel-signedout-dark"
          << "settings-signedout-dark";
    // These ten names and the 48 countdowns after them are the 58 menu bar images that
    // setNamesInOrder() counts.
    for (const char *look : {"light", "dark"}) {
        const QString w = QString::fromUtf8(look);
        names << "menubar-clock-" + w << "menubar-clock-meeting-" + w << "menubar-date-" + w
              << "menubar-stacked-" + w << "menubar-stacked-meeting-" + w;
    }
    // Three styles, four tints, two looks and two minute values give 48 names. The minutes change
    // fastest although the look stands last in the name: twoLayers-gold-6m-light, then
    // twoLayers-gold-1m-light, then twoLayers-gold-6m-dark.
    for (const char *style : {"twoLayers", "minutesFirst", "minutesOnly"})
        for (const char *tint : {"gold", "warm", "graphite", "clear"})
            for (const char *look : {"light", "dark"})
                for (const char *minutes : {"6", "1"})
                    names << QStringLiteral("countdown-%1-%2-%3m-%4").arg(style, tint, minutes, look);
    // The nine themes stand in the same order as in setAppearances_data(), where the position
    // decides between light and dark.
    names << "theme-classic"
          << "theme-tessel"
          << "theme-graphite"
          << "theme-sage"
          << "theme-harbor"
          << "theme-rose"
          << "theme-midnight"
          << "theme-paper"
          << "theme-contrast"
          << "classic-week-light"
          << "classic-week-dark"
          << "sidebar-dark-classic-light"
          << "sidebar-flat-classic-light"
          << "sidebar-dark-tessel-light"
          << "sidebar-flat-tessel-light"
          << "settings-appearance-graphite-dark";
    for (const char *look : {"light", "dark"}) {
        const QString w = QString::fromUtf8(look);
        names << "menu-" + w << "askai-" + w << "address-" + w << "event-card-" + w
              << "event-card-optional-" + w;
    }
    names << "window-calendar-behind-light"
          << "settings-calendars-behind-light";
    return names;
}

// Returns the first call with this name, or null if there is none. The pointer leads into the
// list, so it is valid only as long as the list is not changed.
const ShotsCall *shotsFind(const QList<ShotsCall> &calls, const QString &name)
{
    for (const ShotsCall &c : calls)
        if (c.name == name) return &c;
    return nullptr;
}

// A view whose one colour is the calendar window's ground, as the scheme resolves it.
calendar::ShotView shotsGround()
{
    return [] { return std::make_unique<calendar::ShotPlaceholder>(QStringLiteral("probe")); };
}

// Runs a set into `calls`, its printed line discarded.
int shotsRun(QList<ShotsCall> &calls, const QString &dir, bool fail = false)
{
    return Selftests::shots(dir, shotsRecorder(calls, dir, fail));
}
} // namespace

void tst_SelftestShots::init()
{
    m_home = std::make_unique<test::TempHome>();
}

void tst_SelftestShots::cleanup()
{
    // cleanup() also runs after a failed test, so an override set halfway through one does not
    // reach the next.
    Appearance::shared().setOverride(std::nullopt);
    // Releasing the home here means that init() does not build a new one while the old one still
    // exists.
    m_home.reset();
}

void tst_SelftestShots::renderMissingFolderWritesNothing()
{
    const QString path = m_home->path() + QStringLiteral("/no-such-folder/a.png");
    QVERIFY(!Selftests::render(shotsGround(), QSizeF(80, 60), false, path));
    QVERIFY(!QFile::exists(path));
    // The folder must not appear either: a missing target makes the render fail, it is not created
    // on the way.
    QVERIFY(!QDir(m_home->path() + QStringLiteral("/no-such-folder")).exists());
}

void tst_SelftestShots::renderReplacesAFile()
{
    const QString path = m_home->file(QStringLiteral("out/a.png"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old content cannot be loaded as a picture, so the valid image read below proves that the
    // file was replaced.
    old.write("not a picture");
    old.close();
    QVERIFY(Selftests::render(shotsGround(), QSizeF(80, 60), false, path));
    QImage image(path);
    QVERIFY(!image.isNull());
    // The size is asked for in logical units, and the file has device pixels: at a ratio of 2, 80
    // by 60 becomes 160 by 120.
    QCOMPARE(image.size(), QSize(80, 60) * qApp->devicePixelRatio());
}

void tst_SelftestShots::renderDarkAndLightDifferOnlyInScheme()
{
    const QString light = m_home->file(QStringLiteral("out/light.png"));
    const QString dark = m_home->file(QStringLiteral("out/dark.png"));
    // A definite value, so that the check after the renders can tell a restored override from one
    // that was merely cleared.
    Appearance::shared().setOverride(false);
    QVERIFY(Selftests::render(shotsGround(), QSizeF(120, 90), true, dark));
    QVERIFY(Selftests::render(shotsGround(), QSizeF(120, 90), false, light));
    // The appearance in force before the render is back.
    QCOMPARE(Appearance::shared().override(), std::optional<bool>(false));
    const QImage l(light), d(dark);
    QCOMPARE(l.size(), d.size());
    // The point lies a little inside the corner, on the plain ground. rgb() brings both sides to
    // eight bits per channel, where comparing QColor objects would also compare their inner form.
    QCOMPARE(l.pixelColor(2, 2).rgb(), calendar::Theme::ground().resolve(false).rgb());
    QCOMPARE(d.pixelColor(2, 2).rgb(), calendar::Theme::ground().resolve(true).rgb());
}

void tst_SelftestShots::renderMapsNoWindow()
{
    const QString path = m_home->file(QStringLiteral("out/a.png"));
    QList<QWindow *> shown;
    bool looked = false;
    // Looks at the windows from inside the render: the timer can only fire there if render() lets
    // events run while it works. Windows may exist at that moment, but none may be visible or
    // exposed.
    QTimer::singleShot(100, [&] {
        looked = true;
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w->isVisible() || w->isExposed()) shown << w;
    });
    QWidget *const before = QApplication::activeWindow();
    QVERIFY(Selftests::render(shotsGround(), QSizeF(80, 60), false, path));
    // Without this, a render that finished before the timer fired would leave the list empty, and
    // the next check would pass without having looked.
    QVERIFY(looked);
    QVERIFY(shown.isEmpty());
    // Drawing must not take the focus away from the window that had it.
    QCOMPARE(QApplication::activeWindow(), before);
}

void tst_SelftestShots::renderWithoutAViewFails()
{
    const QString path = m_home->file(QStringLiteral("out/a.png"));
    // A factory may return no widget; that has to be a plain failure that leaves no file behind.
    QVERIFY(!Selftests::render([] { return std::unique_ptr<QWidget>(); }, QSizeF(80, 60), false, path));
    QVERIFY(!QFile::exists(path));
}

void tst_SelftestShots::renderKeepsTheAskedSize_data()
{
    QTest::addColumn<int>("height");
    // The frame is 60 high in all three rows, so these heights are above it, below it and equal to
    // it.
    QTest::addRow("a view taller than the frame is cut at its bottom") << 90;
    QTest::addRow("a view shorter than the frame stands on the ground") << 40;
    QTest::addRow("a view of the frame's own size") << 60;
}

void tst_SelftestShots::renderKeepsTheAskedSize()
{
    QFETCH(int, height);
    // A view that keeps its own height, as the tray panel does: red, with a blue last line.
    class Fixed : public QWidget
    {
    public:
        // The fixed size keeps the view from being stretched to the frame, which would hide the
        // difference between the rows.
        explicit Fixed(int h) { setFixedSize(80, h); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.fillRect(rect(), Qt::red);
            // The blue line marks the view's true bottom edge, so the last row of the picture
            // tells whether the view was cut, fitted or fell short.
            p.fillRect(0, height() - 1, width(), 1, Qt::blue);
        }
    };
    const QString path = m_home->file(QStringLiteral("out/fixed.png"));
    QVERIFY(
        Selftests::render([height] { return std::make_unique<Fixed>(height); }, QSizeF(80, 60), false, path));
    QImage image(path);
    const qreal ratio = qApp->devicePixelRatio();
    QCOMPARE(image.size(), QSize(80, 60) * ratio);
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::red));
    const int bottom = image.height() - 1;
    // At 90 the blue line lies at row 89, outside the frame, and the last row is still red. At 60
    // it falls on row 59, the last one. At 40 the view ends above it and the light ground shows.
    // With a higher pixel ratio the line is simply thicker.
    if (height > 60)
        QCOMPARE(image.pixelColor(1, bottom), QColor(Qt::red));
    else if (height == 60)
        QCOMPARE(image.pixelColor(1, bottom), QColor(Qt::blue));
    else
        QCOMPARE(image.pixelColor(1, bottom).rgb(), calendar::Theme::ground().resolve(false).rgb());
}

void tst_SelftestShots::setNamesInOrder()
{
    QList<ShotsCall> calls;
    const QString dir = m_home->path() + QStringLiteral("/set");
    QCOMPARE(shotsRun(calls, dir), 0);
    QStringList names;
    for (const ShotsCall &c : calls)
        names << c.name;
    const QStringList expected = shotsExpected();
    // Checks the hand-built list on its own first, so that a mistake in it shows up as a wrong
    // count and not as a confusing difference between two long lists.
    QCOMPARE(expected.size(), 135);
    QCOMPARE(names, expected);
    // 58 menu bar images, 77 renders.
    QCOMPARE(std::count_if(calls.cbegin(), calls.cend(), [](const ShotsCall &c) { return c.minutes >= 0; }),
             58);
}

void tst_SelftestShots::setAppearances_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    for (const char *alert : {"alert-full", "alert-card", "alert-nolink", "banner"})
        QTest::addRow("%s", alert) << alert << true;
    const QStringList themes{"classic", "tessel",   "graphite", "sage",    "harbor",
                             "rose",    "midnight", "paper",    "contrast"};
    // Odd positions are dark, counted from 0: classic is light, tessel dark, graphite light.
    // Midnight stands at 6 and so is drawn light, whatever its name suggests. Moving a theme in
    // the list changes its appearance and that of those after it.
    for (qsizetype i = 0; i < themes.size(); ++i)
        QTest::addRow("theme %s", qPrintable(themes.at(i))) << "theme-" + themes.at(i) << (i % 2 == 1);
    QTest::addRow("entry dark") << "window-calendar-entry-dark" << true;
    QTest::addRow("graphite settings") << "settings-appearance-graphite-dark" << true;
    QTest::addRow("behind") << "window-calendar-behind-light" << false;
    QTest::addRow("countdown dark") << "countdown-minutesOnly-clear-1m-dark" << true;
}

void tst_SelftestShots::setAppearances()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);
    // Whatever the desktop's appearance.
    for (const bool desktop : {false, true}) {
        Appearance::shared().setOverride(desktop);
        QList<ShotsCall> calls;
        shotsRun(calls, m_home->path() + QStringLiteral("/set"));
        const ShotsCall *call = shotsFind(calls, name);
        // Stops the test when the name was not drawn; the next line would otherwise read through a
        // null pointer.
        QVERIFY(call);
        QCOMPARE(call->dark, dark);
    }
}

void tst_SelftestShots::setRestoresPreferences_data()
{
    QTest::addColumn<bool>("present");
    QTest::addRow("absent stays absent") << false;
    QTest::addRow("values come back") << true;
}

void tst_SelftestShots::setRestoresPreferences()
{
    QFETCH(bool, present);
    Defaults &d = Defaults::standard();
    // Gives each watched key a value, apart from wide.entryOpen.shot, which exists just for the
    // shots and has to be gone afterwards in both rows.
    if (present) {
        d.setValue(QStringLiteral("menubar.panel"), QStringLiteral("month"));
        d.setValue(QStringLiteral("wide.view"), QStringLiteral("quarter"));
        d.setValue(QStringLiteral("wide.sidebar"), false);
        d.setValue(QStringLiteral("templates.qa"), QByteArray("[]"));
        d.setValue(QStringLiteral("menubar.countdown.style"), QStringLiteral("minutesOnly"));
        d.setValue(QStringLiteral("menubar.countdown.color"), QStringLiteral("warm"));
        d.setValue(QStringLiteral("theme.id"), QStringLiteral("rose"));
        d.setValue(QStringLiteral("theme.eventStyle"), QStringLiteral("outline"));
        d.setValue(QStringLiteral("theme.sidebar"), QStringLiteral("flat"));
        d.setValue(QStringLiteral("theme.nowLine"), QStringLiteral("day"));
    }
    const QVariantMap before = shotsPrefs();
    // Even when every render fails.
    for (const bool fail : {false, true}) {
        QList<ShotsCall> calls;
        shotsRun(calls, m_home->path() + QStringLiteral("/set"), fail);
        // As absent keys are missing from the snapshots, this also fails when the set leaves
        // behind a key that was not there before.
        QCOMPARE(shotsPrefs(), before);
        QVERIFY(!d.contains(QStringLiteral("wide.entryOpen.shot")));
    }
}

void tst_SelftestShots::setStateAtEachShot()
{
    Defaults::standard().setValue(QStringLiteral("menubar.panel"), QStringLiteral("timeline"));
    QList<ShotsCall> calls;
    shotsRun(calls, m_home->path() + QStringLiteral("/set"));
    // A missing shot returns a valid text instead of an invalid value. Otherwise the checks below
    // that expect an absent preference would also pass when the shot was never drawn.
    const auto pref = [&](const QString &name, const QString &key) {
        const ShotsCall *c = shotsFind(calls, name);
        return c ? c->prefs.value(key) : QVariant(QStringLiteral("<no shot>"));
    };
    QCOMPARE(pref("panel-month-light", "menubar.panel").toString(), QStringLiteral("month"));
    // The key is removed for this shot although the user has chosen timeline, so the user's own
    // layout does not get into the picture.
    QVERIFY(!pref("panel-dark", "menubar.panel").isValid());
    QCOMPARE(pref("window-calendar-quarter-light", "wide.view").toString(), QStringLiteral("quarter"));
    QCOMPARE(pref("window-calendar-nosidebar-light", "wide.sidebar").toBool(), false);
    QCOMPARE(pref("window-calendar-search-light", "wide.view").toString(), QStringLiteral("week"));
    QCOMPARE(pref("window-calendar-entry-dark", "wide.entryOpen.shot").toBool(), true);
    QVERIFY(pref("window-calendar-entry-light", "templates.qa").isValid());
    // The entry shots come just before this one, so the key they need has to be taken away again
    // between shots and not only at the end of the set.
    QVERIFY(!pref("quickentry-dark", "wide.entryOpen.shot").isValid());
    // Three neighbouring theme shots each have their own event style, so it has to be set anew for
    // each theme.
    QCOMPARE(pref("theme-graphite", "theme.eventStyle").toString(), QStringLiteral("solid"));
    QCOMPARE(pref("theme-sage", "theme.eventStyle").toString(), QStringLiteral("outline"));
    QCOMPARE(pref("theme-harbor", "theme.eventStyle").toString(), QStringLiteral("tinted"));
    QCOMPARE(pref("theme-rose", "theme.id").toString(), QStringLiteral("rose"));
    QCOMPARE(pref("theme-rose", "theme.sidebar").toString(), QStringLiteral("shaded"));
    // The sidebar shots set the theme and the sidebar style together; both are read from the same
    // shot to show that the pair fits its name.
    QCOMPARE(pref("sidebar-flat-tessel-light", "theme.id").toString(), QStringLiteral("tessel"));
    QCOMPARE(pref("sidebar-flat-tessel-light", "theme.sidebar").toString(), QStringLiteral("flat"));
    QCOMPARE(pref("settings-appearance-graphite-dark", "theme.id").toString(), QStringLiteral("graphite"));
    QCOMPARE(pref("countdown-minutesFirst-graphite-6m-light", "menubar.countdown.style").toString(),
             QStringLiteral("minutesFirst"));
    QCOMPARE(pref("countdown-minutesFirst-graphite-6m-light", "menubar.countdown.color").toString(),
             QStringLiteral("graphite"));
    // Countdown names carry the whole minutes they were drawn at; the other bar images 12.
    QCOMPARE(shotsFind(calls, "countdown-twoLayers-gold-6m-light")->minutes, 6.0);
    QCOMPARE(shotsFind(calls, "countdown-twoLayers-gold-1m-light")->minutes, 1.0);
    QCOMPARE(shotsFind(calls, "menubar-stacked-meeting-dark")->minutes, 12.0);
    // The user's panel layout survives.
    QCOMPARE(Defaults::standard().value(QStringLiteral("menubar.panel")).toString(),
             QStringLiteral("timeline"));
}

void tst_SelftestShots::failedRenderFailsAfterEveryAttempt()
{
    QList<ShotsCall> calls;
    // Folders cannot be created under /proc, and the recorder reports failure for each call as
    // well.
    QCOMPARE(shotsRun(calls, QStringLiteral("/proc/no-such/set"), true), 1);
    // A failed shot does not end the set: all 135 are still tried, and the failure shows in the
    // status alone.
    QCOMPARE(calls.size(), 135);
}

void tst_SelftestShots::switchesTakeTheirRows_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("ran"); // the row that ran, empty for none
    // A switch at the end has no path after it, so its row is not taken. The empty text stands for
    // that: no row ran and there is no status.
    QTest::addRow("--shot last is no shot") << QStringList{"app", "--shot"} << QString();
    QTest::addRow("--shot-cards last is no shot") << QStringList{"app", "--shot-cards"} << QString();
    // The order of the table decides, not that of the arguments: --shot-cards is typed first, but
    // the row of --shot comes earlier and is the one that runs.
    QTest::addRow("the set comes before the cards")
        << QStringList{"app", "--shot-cards", "/a", "--shot", "/b"} << QStringLiteral("--shot /b");
    QTest::addRow("the cards alone") << QStringList{"app", "--shot-cards", "/a"}
                                     << QStringLiteral("--shot-cards /a");
    QTest::addRow("a check comes before the shots")
        << QStringList{"app", "--shot", "/b", "--selftest-contrast"} << QStringLiteral("--selftest-contrast");
}

void tst_SelftestShots::switchesTakeTheirRows()
{
    QFETCH(QStringList, args);
    QFETCH(QString, ran);
    // The real table with its checks replaced by recorders.
    QList<Selftests::Row> table = Selftests::rows();
    QString seen;
    for (Selftests::Row &row : table) {
        const QString name = row.name;
        row.check = [&seen, name](const QStringList &a) {
            seen = name;
            // Both shot switches begin with "--shot", so their path is recorded along with the
            // name, as in "--shot /b". Other rows record just their name.
            if (const auto value = Selftests::argAfter(a, name); value && name.startsWith("--shot"))
                seen += " " + *value;
            return 0;
        };
    }
    const bool shotsListed =
        std::any_of(table.cbegin(), table.cend(), [](const auto &r) { return r.name == "--shot"; }) &&
        std::any_of(table.cbegin(), table.cend(), [](const auto &r) { return r.name == "--shot-cards"; });
    // Without this, the rows that expect nothing to run would also pass if the two switches were
    // missing from the table.
    QVERIFY(shotsListed);
    const std::optional<int> status = Selftests::dispatch(args, table);
    // The recorders return 0, so a row that ran gives a status of 0, while no match gives no
    // value. Comparing has_value() keeps the two apart.
    QCOMPARE(status.has_value(), !ran.isEmpty());
    QCOMPARE(seen, ran);
}

QTEST_MAIN(tst_SelftestShots)
#include "tst_SelftestShots.moc"
