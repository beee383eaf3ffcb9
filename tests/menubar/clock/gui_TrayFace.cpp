#include "menubar/clock/MenuBarClock.h"
#include "menubar/feed/CalendarFeed.h"
#include "menubar/shell/AppDelegate.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/StatusNotifierItem.h"
#include "support/ScaledRun.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// The rows of `image` whose pixels stand out from the tray's ground (the top-left pixel), grouped
// into bands of consecutive rows.
QList<QPair<int, int>> trayInkBands(const QImage &image)
{
    const QColor ground = image.pixelColor(0, 0);
    QList<QPair<int, int>> bands;
    int start = -1;
    for (int y = 0; y <= image.height(); ++y) {
        bool any = false;
        for (int x = 0; y < image.height() && x < image.width() && !any; ++x) {
            const QColor c = image.pixelColor(x, y);
            any = std::abs(c.lightness() - ground.lightness()) > 90;
        }
        if (any && start < 0) start = y;
        if (!any && start >= 0) {
            bands.append({start, y - 1});
            start = -1;
        }
    }
    return bands;
}

// The tray host's window on the screen, in device pixels.
QRect trayHostGeometry()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                  QStringLiteral("trayer"), QStringLiteral("getwindowgeometry"), QStringLiteral("--shell")});
    search.waitForFinished(60000);
    QMap<QString, int> values;
    for (const QString &line : QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) values.insert(line.left(eq), line.mid(eq + 1).toInt());
    }
    if (!values.contains(QStringLiteral("WIDTH"))) return {};
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}
} // namespace

// The tray face as the XEmbed tray (trayer, 22-pixel slots) shows it: the square face docked, its
// digits read off the screen, at 1× and (in a child run) at QT_SCALE_FACTOR=2.
class gui_TrayFace : public QObject
{
    Q_OBJECT
private slots:
    void dockedFaceReads();
    void dockedFaceReadsAtTwiceTheScale();
};

void gui_TrayFace::dockedFaceReads()
{
    // trayer's ground is light whatever the desktop's appearance: the light face is the one that
    // belongs on it (the dark face's contrast is the unit tests' matter).
    test::TempHome home;
    qputenv("TC_DEMO", "1");
    Appearance::shared().setOverride(false);
    // As the program does from its start: whether a watcher runs is known before the launch places the
    // icon, so the icon goes up with the launch's first face.
    bool known = false;
    StatusNotifierItem::whenWatcherKnown(qApp, [&known](bool) { known = true; });
    QTRY_VERIFY(known);
    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    QSystemTrayIcon *tray = delegate->statusItem();
    QVERIFY2(tray, "no watcher runs here, so the Qt tray icon stands");
    // The tray host docks the icon, then gives it its final slot: wait until the slot holds.
    QRect slot;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QRect now = tray->geometry();
            const bool settled = now.isValid() && !now.isEmpty() && now == slot;
            slot = now;
            if (!settled) QTest::qWait(300);
            return settled;
        },
        60000));
    // trayer's slots are 22 device pixels high. At twice the scale that is 11 points, too low for
    // the wide face's text however wide the slot: the square face stands there too.
    QVERIFY2(slot.height() * QGuiApplication::primaryScreen()->devicePixelRatio() <= 24,
             qPrintable(QStringLiteral("%1x%2").arg(slot.width()).arg(slot.height())));

    // No meeting: the hour over the minutes.
    CalendarFeed::shared().setEvents({});
    MenuBarClock::shared().render(true, Clock::now());
    QVERIFY2(MenuBarClock::shared().lastKey().endsWith(QLatin1String("|square")),
             qPrintable(MenuBarClock::shared().lastKey()));
    QTest::qWait(700);
    // What the X server shows (the tray host's window with the icon in it), in device pixels.
    QScreen *screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen->devicePixelRatio();
    const QString dir = QDir::tempPath() + QStringLiteral("/tessel-tray-shots");
    QDir().mkpath(dir);
    const QString name = dir + QStringLiteral("/xembed-%1-%2x").arg(QStringLiteral("light")).arg(ratio);
    QCOMPARE(QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                          name + QStringLiteral("-screen.png")}),
             0);
    const QImage root(name + QStringLiteral("-screen.png"));
    QVERIFY(!root.isNull());
    // Qt does not know where the tray put the icon: the tray host's window holds it, alone.
    const QRect device = trayHostGeometry();
    QVERIFY(device.isValid());
    const QImage shot = root.copy(device);
    shot.save(name + QStringLiteral(".png"));
    root.copy(QRect(device.right() - 300, 0, 320, device.bottom() + 30))
        .save(name + QStringLiteral("-bar.png"));
    QFile::remove(name + QStringLiteral("-screen.png"));

    const QList<QPair<int, int>> bands = trayInkBands(shot);
    QVERIFY2(bands.size() == 2, qPrintable(QString::number(bands.size())));
    // The slot is 22 device pixels at either scale: each line of digits at least 6 of them high.
    for (const auto &band : bands)
        QVERIFY2(band.second - band.first + 1 >= 6,
                 qPrintable(QStringLiteral("%1..%2").arg(band.first).arg(band.second)));

    delete tray;
    delegate.reset();
    Appearance::shared().setOverride(std::nullopt);
    qunsetenv("TC_DEMO");
}

void gui_TrayFace::dockedFaceReadsAtTwiceTheScale()
{
    if (test::ScaledRun::isChild()) QSKIP("this is the child run");
    QVERIFY(test::ScaledRun::passes(QStringLiteral("dockedFaceReads"), 2.0, 60000));
}

QTEST_MAIN(gui_TrayFace)
#include "gui_TrayFace.moc"
