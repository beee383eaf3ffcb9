// The real program under the stall watch, used as a person uses it over 10,000 events while the outside
// world is slow: pactl, xdg-mime and gsettings take 2 s, the secret service answers every call after 2 s.
// It launches, opens the tray panel, shows a test alert and joins it, sends diagnostics from About,
// pages the week ten times, goes back to today, searches, opens an event's card, and is opened again
// by a second launch after its window was closed. No turn of its main loop after the window first maps
// may take longer than 100 ms (a walk that had one is walked again, and the test fails when the second
// has one too: the machine is shared). It finds its way by what the program shows: the windows it maps and
// the controls the keyboard comes to, as the stall watch notes them, and keys a person would press.
#include "BenchVdir.h"
#include "calendar/home/Tour.h"
#include "menubar/settings/SettingsTab.h"
#include "platform/Defaults.h"
#include "support/AppLaunch.h"
#include "support/FakeServer.h"
#include "support/ShotFolder.h"
#include "support/StallLog.h"
#include "support/StandInTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;
using tessel::test::FakeReply;
using tessel::test::StallLine;
using tessel::test::StallLog::read;

namespace {
constexpr double stallLimitMs = 100;
constexpr int slowToolMs = 2000;
constexpr int stepTimeoutMs = 60000;

QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(60000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The viewable windows of a process whose name matches `name`.
QStringList windowsNamed(qint64 pid, const QString &name)
{
    const QString found =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(pid), QStringLiteral("--name"), name});
    return found.isEmpty() ? QStringList() : found.split(QLatin1Char('\n'));
}

QRect geometryOf(const QString &window)
{
    QRect rect;
    for (const QString &line :
         xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
             .split(QLatin1Char('\n'))) {
        const QStringList pair = line.split(QLatin1Char('='));
        if (pair.size() != 2) continue;
        const int value = pair.at(1).toInt();
        if (pair.at(0) == QLatin1String("X")) rect.moveLeft(value);
        if (pair.at(0) == QLatin1String("Y")) rect.moveTop(value);
        if (pair.at(0) == QLatin1String("WIDTH")) rect.setWidth(value);
        if (pair.at(0) == QLatin1String("HEIGHT")) rect.setHeight(value);
    }
    return rect;
}

void click(const QPoint &at, int button = 1)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QString::number(button)});
}

void keys(const QStringList &names, int delayMs = 60)
{
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)} + names);
}

QString settingsKey(menubar::SettingsTab tab)
{
    return QStringLiteral("ctrl+%1").arg(menubar::SettingsTabs::position(tab));
}
} // namespace

class gui_MainThreadStalls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void noTurnOverALimitAfterTheWindowMaps();
    void cleanupTestCase();

private:
    // Launches the program and walks it as a person would; the turns over the limit after its window
    // mapped, from the stall watch's file `m_log`.
    void walk(QStringList &over);
    // Waits for a line of `kind` after `since` whose text matches `pattern`; the line (empty when none came).
    StallLine waitLine(const QString &kind, const QRegularExpression &pattern, double since,
                       int timeoutMs = stepTimeoutMs);
    double waitShown(const QString &pattern, double since);
    // Presses Tab until the keyboard comes to a control whose focus line matches `pattern`; its line.
    StallLine tabTo(const QString &pattern);
    [[nodiscard]] QString window(const QString &name);

    // Takes a picture of the screen at a step into "$TESSEL_SHOT_DIR/gui_MainThreadStalls", when that is set.
    void shoot(const QString &step);

    QTemporaryDir m_dir;
    test::ShotFolder m_shots{QStringLiteral("gui_MainThreadStalls")};
    QString m_log;
    QProcess m_secrets;
    QProcess m_app;
    std::unique_ptr<test::StandInTools> m_tools;
    test::FakeServer m_web;
};

void gui_MainThreadStalls::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs inside tests/support/x-session");
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "runs inside a D-Bus session");
    m_log = m_dir.filePath(QStringLiteral("stalls.log"));

    // The secret service: every call answered after 2 s.
    m_secrets.setProgram(QStringLiteral(TESSEL_SLOW_SECRETS));
    m_secrets.setArguments({QString::number(slowToolMs)});
    m_secrets.start();
    QVERIFY(m_secrets.waitForReadyRead(60000));
    QVERIFY(m_secrets.readAll().startsWith("ready"));

    // The desktop's tools, 2 s each; the browser only notes what it was asked to open.
    m_tools = std::make_unique<test::StandInTools>();
    m_tools->slow(QStringLiteral("pactl"), slowToolMs, "");
    m_tools->slow(QStringLiteral("xdg-mime"), slowToolMs, "");
    m_tools->slow(QStringLiteral("gsettings"), slowToolMs, "true");
    QFile opener(m_tools->folder() + QStringLiteral("/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(m_dir.filePath(QStringLiteral("opened"))) +
                 "'\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Every web service is this local one; diagnostics get a code.
    m_web.on("POST", QStringLiteral("/diagnostics"), FakeReply::json(R"({"code":"K7Q2M9XP"})"));

    // 10,000 events around today, and a person who has seen the walkthrough.
    benchvdir::Tree tree;
    tree.base = QDateTime(QDate::currentDate().addDays(-QDate::currentDate().dayOfWeek() + 1), QTime(9, 0),
                          QTimeZone("Europe/Berlin"));
    tree.write();
    Defaults::standard().setValue(QLatin1String(calendar::Tour::doneKey), true);
    Defaults::standard().sync();
}

void gui_MainThreadStalls::shoot(const QString &step)
{
    // A picture of the whole screen keeps the X server busy long enough on a loaded machine that the
    // program's next paint waits on it: pictures only when a person asked for them.
    if (qEnvironmentVariableIsEmpty("TESSEL_SHOT_DIR")) return;
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 m_shots.file(step + QStringLiteral(".png"))});
}

QString gui_MainThreadStalls::window(const QString &name)
{
    QStringList found;
    (void)QTest::qWaitFor(
        [&] {
            found = windowsNamed(m_app.processId(), name);
            return !found.isEmpty();
        },
        stepTimeoutMs);
    return found.value(0);
}

StallLine gui_MainThreadStalls::waitLine(const QString &kind, const QRegularExpression &pattern, double since,
                                         int timeoutMs)
{
    return test::StallLog::waitLine(m_log, kind, pattern, since, timeoutMs);
}

double gui_MainThreadStalls::waitShown(const QString &pattern, double since)
{
    const StallLine line = waitLine(QStringLiteral("shown"), QRegularExpression(pattern), since);
    return line.text.isEmpty() ? -1 : line.atMs;
}

StallLine gui_MainThreadStalls::tabTo(const QString &pattern)
{
    const QRegularExpression wanted(pattern);
    const QRegularExpression any(QStringLiteral("."));
    // A crowded week puts a "+n more" of each crowded hour in the chain before the sidebar.
    for (int press = 0; press < 250; ++press) {
        const double before = test::StallLog::nowMs();
        keys({QStringLiteral("Tab")});
        const StallLine line = waitLine(QStringLiteral("focus"), any, before);
        if (line.text.isEmpty()) return line;
        if (wanted.match(line.text).hasMatch()) return line;
    }
    return {};
}

void gui_MainThreadStalls::noTurnOverALimitAfterTheWindowMaps()
{
    QStringList over;
    walk(over);
    if (QTest::currentTestFailed() || over.isEmpty()) return;
    // This machine is shared: a turn can run long while other programs crowd its processor's caches
    // and memory. A program that makes a turn over the limit makes it again: a second walk, in a log of
    // its own, confirms it before the test fails (a planted wait fails both).
    for (const QString &line : std::as_const(over))
        qWarning("over the limit in the first walk: %s", qPrintable(line));
    m_log = m_dir.filePath(QStringLiteral("stalls-again.log"));
    over.clear();
    walk(over);
    if (QTest::currentTestFailed()) return;
    // The whole list, as a test message keeps only its beginning.
    for (const QString &line : std::as_const(over))
        qWarning("over the limit: %s", qPrintable(line));
    QVERIFY2(
        over.isEmpty(),
        qPrintable(
            QStringLiteral("turns over %1 ms after the window mapped, in both walks:\n").arg(stallLimitMs) +
            over.join(QLatin1Char('\n'))));
}

void gui_MainThreadStalls::walk(QStringList &over)
{
    QProcessEnvironment env = test::AppLaunch::environment(m_log, m_web.baseUrl());
    env.insert(QStringLiteral("TESSEL_STALL_MS"), QStringLiteral("50"));
    m_app.setProcessEnvironment(env);
    m_app.setProcessChannelMode(QProcess::ForwardedChannels);
    m_app.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(m_app.waitForStarted());
    const qint64 pid = m_app.processId();
    const QString mainWindow = QStringLiteral("MainWindow \"TesselCalendarMainWindow\"");

    // The window maps: from here on every turn counts.
    const double mapped = waitShown(mainWindow, 0);
    QVERIFY2(mapped > 0, "the calendar window never showed");
    shoot(QStringLiteral("1-launch"));

    // The tray panel, opened with a click on the docked icon and closed with Escape.
    QString icon;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QString &w : windowsNamed(pid, QStringLiteral("^tessel-calendar$"))) {
                const QRect g = geometryOf(w);
                if (g.width() <= 96 && g.height() <= 96 && g.width() > 0) icon = w;
            }
            return !icon.isEmpty();
        },
        stepTimeoutMs));
    const QRect iconAt = geometryOf(icon);
    double before = test::StallLog::nowMs();
    click(iconAt.center());
    QVERIFY2(waitShown(QStringLiteral("PanelWindow"), before) > 0, "the tray panel never showed");
    shoot(QStringLiteral("2-panel"));
    before = test::StallLog::nowMs();
    keys({QStringLiteral("Escape")});
    QVERIFY2(!waitLine(QStringLiteral("hidden"), QRegularExpression(QStringLiteral("PanelWindow")), before)
                  .text.isEmpty(),
             "Escape left the tray panel open");

    // Settings from the tray's menu; a test alert from the Alerts page, joined with Return.
    before = test::StallLog::nowMs();
    click(iconAt.center(), 3);
    QVERIFY2(waitShown(QStringLiteral("shown QMenu"), before) > 0, "the tray's menu never showed");
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    QVERIFY2(
        !waitLine(QStringLiteral("focus"), QRegularExpression(QStringLiteral("SettingsTabButton")), before)
             .text.isEmpty(),
        "the settings window never took the keyboard");
    keys({settingsKey(menubar::SettingsTab::alerts)});
    QVERIFY2(!window(QStringLiteral("^Alerts$")).isEmpty(), "the Alerts tab never opened");
    QVERIFY2(!tabTo(QStringLiteral("\"Show a test alert\"")).text.isEmpty(),
             "Tab never came to the test alert's button");
    shoot(QStringLiteral("3-alerts-page"));
    before = test::StallLog::nowMs();
    keys({QStringLiteral("space")});
    QVERIFY2(waitShown(QStringLiteral("Meeting alert"), before) > 0, "no test alert showed");
    shoot(QStringLiteral("4-alert"));
    // Keys in the alert's first moments are ignored as meant for something else: Return again until the
    // Join has closed it (a sample's Join opens no link).
    const double alertShown = test::StallLog::nowMs();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     keys({QStringLiteral("Return")});
                     return !waitLine(QStringLiteral("hidden"),
                                      QRegularExpression(QStringLiteral("Meeting alert")), alertShown, 1000)
                                 .text.isEmpty();
                 },
                 stepTimeoutMs),
             "Return never joined the alert");

    // About's Send: the bundle reaches the service.
    // The keyboard is back on the settings window's button.
    QVERIFY2(!waitLine(QStringLiteral("focus"), QRegularExpression(QStringLiteral("\"Show a test alert\"")),
                       alertShown)
                  .text.isEmpty(),
             "the settings window did not take the keyboard back");
    keys({settingsKey(menubar::SettingsTab::about)});
    QVERIFY2(!window(QStringLiteral("^About$")).isEmpty(), "the About tab never opened");
    QVERIFY2(!tabTo(QStringLiteral("\"Send\"")).text.isEmpty(), "Tab never came to Send");
    shoot(QStringLiteral("5-about"));
    before = test::StallLog::nowMs();
    keys({QStringLiteral("space")});
    const StallLine sending =
        waitLine(QStringLiteral("focus"), QRegularExpression(QStringLiteral("\"Sending\"")), before);
    QVERIFY2(!sending.text.isEmpty(), "Send did not start sending");
    QVERIFY2(QTest::qWaitFor([&] { return !m_web.requestsTo(QStringLiteral("/diagnostics")).isEmpty(); },
                             stepTimeoutMs),
             "Send sent no diagnostics");
    // The page takes the answer: the button is Send again, and the window shows the code.
    QVERIFY2(!waitLine(QStringLiteral("focus"), QRegularExpression(QStringLiteral("\"Send\"")), sending.atMs)
                  .text.isEmpty(),
             "the About page never took the service's answer");
    shoot(QStringLiteral("6-sent"));
    // The settings window stays open behind; the keyboard goes to the calendar window.
    const double toCalendar = test::StallLog::nowMs();

    // The week paged ten times, back to today, a search, an event's card from the sidebar's list.
    const QString main = window(QStringLiteral("^Tessel Calendar$"));
    QVERIFY2(!main.isEmpty(), "the calendar window went away");
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
    QVERIFY2(!waitLine(QStringLiteral("focus"),
                       QRegularExpression(QStringLiteral("focus tessel::calendar::")), toCalendar)
                  .text.isEmpty(),
             "the calendar window never took the keyboard");
    keys(QStringList(10, QStringLiteral("Right")), 120);
    shoot(QStringLiteral("7-paged"));
    keys({QStringLiteral("ctrl+t"), QStringLiteral("ctrl+f")});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"),
             QStringLiteral("Weekly 4")});
    shoot(QStringLiteral("8-search"));
    keys({QStringLiteral("Escape"), QStringLiteral("Escape")});
    before = test::StallLog::nowMs();
    QVERIFY2(!tabTo(QStringLiteral("focus tessel::calendar::SidebarRow ")).text.isEmpty(),
             "Tab never came to an event's row in the sidebar");
    keys({QStringLiteral("space")});
    QVERIFY2(!waitLine(QStringLiteral("focus"),
                       QRegularExpression(QStringLiteral("focus \\S*EventDetailView ")), before)
                  .text.isEmpty(),
             "no event card showed");
    shoot(QStringLiteral("9-card"));
    before = test::StallLog::nowMs();
    keys({QStringLiteral("Escape")});
    QVERIFY2(!waitLine(QStringLiteral("focus"),
                       QRegularExpression(QStringLiteral("focus (?!\\S*EventDetailView )")), before)
                  .text.isEmpty(),
             "Escape left the event card open");

    // Closed, then opened again by a second launch.
    before = test::StallLog::nowMs();
    keys({QStringLiteral("ctrl+w")});
    QVERIFY2(!waitLine(QStringLiteral("hidden"), QRegularExpression(mainWindow), before).text.isEmpty(),
             "Ctrl+W left the calendar window open");
    before = test::StallLog::nowMs();
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(TESSEL_APP_BINARY), {});
    QVERIFY(second.waitForFinished(stepTimeoutMs));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(waitShown(mainWindow, before) > 0, "the second launch did not bring the window back");
    shoot(QStringLiteral("10-reopened"));

    // Everything asked of the slow outside world has answered: the log stays quiet for the tools' time.
    qint64 size = -1;
    double quietSince = test::StallLog::nowMs();
    QVERIFY(QTest::qWaitFor(
        [&] {
            const qint64 now = QFileInfo(m_log).size();
            if (now != size) {
                size = now;
                quietSince = test::StallLog::nowMs();
            }
            return test::StallLog::nowMs() - quietSince > 2 * slowToolMs;
        },
        stepTimeoutMs));
    m_app.terminate();
    QVERIFY(m_app.waitForFinished(60000));

    over = test::StallLog::turnsOver(m_log, mapped, stallLimitMs);
}

void gui_MainThreadStalls::cleanupTestCase()
{
    // What the watch noted, for the person reading a failure.
    for (const StallLine &line : read(m_log))
        qInfo("%s", qPrintable(line.text));
    if (m_app.state() != QProcess::NotRunning) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
    m_secrets.terminate();
    m_secrets.waitForFinished(5000);
}

QTEST_MAIN(gui_MainThreadStalls)
#include "gui_MainThreadStalls.moc"
