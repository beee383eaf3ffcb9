#include "ComposerTestKit.h"
#include "kits/feedback/FeedbackBannerPanel.h"
#include "kits/feedback/FeedbackExternalHost.h"
#include "kits/feedback/FeedbackScreenshotWatcher.h"
#include "support/XDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <memory>
#include <unistd.h>

using namespace tessel;
using tessel::test::XDesktop::xdotool;

namespace {
// This test is the owner: it shows a window and starts the host-mode harness as its child.
class OwnedHost
{
public:
    OwnedHost()
    {
        window = std::make_unique<QLabel>(QStringLiteral("The owner's window"));
        window->setAlignment(Qt::AlignCenter);
        window->resize(700, 420);
        window->move(300, 200);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), 60000));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get(), 60000));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FEEDBACK_QA_OFFER"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TESSEL_FEEDBACK_HOST), {});
        QVERIFY(process.waitForStarted());
    }
    ~OwnedHost()
    {
        process.kill();
        process.waitForFinished();
    }
    void send(const QByteArray &line)
    {
        process.write(line + '\n');
        process.waitForBytesWritten();
    }
    // Waits for a line on the harness's standard output that equals `expected`.
    bool says(const QJsonObject &expected, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            while (process.canReadLine()) {
                const QJsonObject line = QJsonDocument::fromJson(process.readLine()).object();
                seen.append(line);
                if (line == expected) return true;
            }
            process.waitForReadyRead(50);
            QCoreApplication::processEvents();
        }
        return false;
    }
    // The harness's window titled `title`, once it is viewable.
    qulonglong windowTitled(const QString &title)
    {
        qulonglong found = 0;
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                const QString ids = xdotool({"search", "--onlyvisible", "--pid",
                                             QString::number(process.processId()), "--name", title});
                found = ids.section(QLatin1Char('\n'), 0, 0).toULongLong();
                return found != 0;
            },
            60000);
        return found;
    }

    std::unique_ptr<QLabel> window;
    QProcess process;
    QList<QJsonObject> seen;
};

QJsonObject logLine(const QString &text)
{
    return {{QStringLiteral("log"), text}};
}
} // namespace

// Host mode on a real desktop: the owner's window list, the banner on the owner's window, the owner
// going to the background, and the focus handed back when the composer closes.
class gui_FeedbackHostWindows : public QObject
{
    Q_OBJECT
private slots:
    void theWindowListHoldsTheOwnersWindow();
    void theBannerSitsOnTheOwnersWindowAndLeavesWhenTheOwnerDoes();
    void theOwnersActivityDecides_data();
    void theOwnersActivityDecides();
};

void gui_FeedbackHostWindows::theWindowListHoldsTheOwnersWindow()
{
    auto window = std::make_unique<QLabel>(QStringLiteral("Front"));
    window->resize(500, 300);
    window->move(200, 150);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), 60000));
    QTest::qWait(200);
    const auto list = FeedbackExternalHost::windowList();
    // The desktop's own windows (the tray host's dock) are listed too; ours is the front one of ours.
    const auto ours = std::find_if(list.cbegin(), list.cend(), [](const QVariantMap &entry) {
        return entry.value(QStringLiteral("ownerPID")).toLongLong() == qint64(::getpid());
    });
    QVERIFY(ours != list.cend());
    const QVariantMap front = *ours;
    QCOMPARE(front.value(QStringLiteral("layer")).toInt(), 0);
    const QVariantMap bounds = front.value(QStringLiteral("bounds")).toMap();
    QCOMPARE(bounds.value(QStringLiteral("Width")).toInt(), window->frameGeometry().width());
    QCOMPARE(bounds.value(QStringLiteral("Height")).toInt(), window->frameGeometry().height());
    QCOMPARE(bounds.value(QStringLiteral("X")).toInt(), window->frameGeometry().x());
    QCOMPARE(bounds.value(QStringLiteral("Y")).toInt(), window->frameGeometry().y());
    // Turned to y up from the primary screen's bottom.
    const double height = QGuiApplication::primaryScreen()->geometry().height();
    const auto frame = FeedbackExternalHost::frontWindowFrame(list, qint32(::getpid()), height);
    QVERIFY(frame);
    QCOMPARE(frame->y(), height - window->frameGeometry().y() - window->frameGeometry().height());
}

void gui_FeedbackHostWindows::theBannerSitsOnTheOwnersWindowAndLeavesWhenTheOwnerDoes()
{
    OwnedHost host;
    host.send(R"({"config":{"appKey":"tesselcalendar","ingestKey":"k"}})");
    QVERIFY(host.says({{QStringLiteral("event"), QStringLiteral("ready")}}));
    // The forced offer, 2 s later, while the owner is in front.
    QVERIFY(host.says(logLine(QStringLiteral("screenshot: taken, feedback offered"))));
    // The harness's picture of its own windows is none: it asks the owner.
    QVERIFY(host.says({{QStringLiteral("want"), QStringLiteral("snapshot")}, {QStringLiteral("id"), 1}}));
    const qulonglong banner = host.windowTitled(QStringLiteral("Vellan Feedback"));
    QVERIFY(banner != 0);
    const QRect bannerFrame = test::XDesktop::geometry(banner);
    const QRect owner = host.window->frameGeometry();
    QCOMPARE(bannerFrame.width(), FeedbackBannerPanel::panelWidth(owner.width()));
    QCOMPARE(bannerFrame.top() + FeedbackBannerPanel::shadowTop,
             owner.top() + FeedbackBannerPanel::hostInset);
    QVERIFY(qAbs(bannerFrame.center().x() - owner.center().x()) <= 1);
    // The banner never took the front from the owner.
    QCOMPARE(QApplication::activeWindow(), host.window.get());

    // The composer comes to the front: the owner went to the background and the banner goes.
    host.send(R"({"cmd":"compose"})");
    QVERIFY(host.says({{QStringLiteral("want"), QStringLiteral("snapshot")}, {QStringLiteral("id"), 2}}));
    host.send(R"({"id":2})");
    QVERIFY(host.says(logLine(QStringLiteral("feedback: banner dismissed (owner went to the background)"))));
    const qulonglong composer = host.windowTitled(QStringLiteral("Send Feedback"));
    QVERIFY(composer != 0);
    QTRY_VERIFY(QApplication::activeWindow() != host.window.get());

    // Closing the composer hands the front back to the owner.
    xdotool({"windowactivate", "--sync", QString::number(composer)});
    xdotool({"key", "--clearmodifiers", "alt+F4"});
    QTRY_COMPARE(QApplication::activeWindow(), host.window.get());
}

void gui_FeedbackHostWindows::theOwnersActivityDecides_data()
{
    QTest::addColumn<int>("owner"); // 0: none, 1: this process, 2: another process
    QTest::addColumn<bool>("resigned");
    QTest::addColumn<int>("screenshots");
    QTest::addRow("no owner: this program's front counts") << 0 << false << 1;
    QTest::addRow("the owner is this process") << 1 << false << 1;
    QTest::addRow("the owner is another process") << 2 << true << 0;
}

void gui_FeedbackHostWindows::theOwnersActivityDecides()
{
    QFETCH(int, owner);
    QFETCH(bool, resigned);
    QFETCH(int, screenshots);
    test::FeedbackWorld feedback;
    const QString folder = QDir(feedback.home.path()).filePath(QStringLiteral("Shots"));
    QDir().mkpath(folder);
    FeedbackScreenshotWatcher::setScreenshotFolder(folder);
    const auto restore = qScopeGuard([] { FeedbackScreenshotWatcher::setScreenshotFolder({}); });

    auto first = std::make_unique<QLabel>(QStringLiteral("First"));
    auto second = std::make_unique<QLabel>(QStringLiteral("Second"));
    for (QLabel *window : {first.get(), second.get()}) {
        window->resize(500, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, 60000));
    }
    second->move(560, 120);
    first->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(first.get(), 60000));

    FeedbackScreenshotWatcher watcher;
    if (owner == 1) watcher.ownerPID = qint32(::getpid());
    if (owner == 2) watcher.ownerPID = qint32(::getppid());
    int resignations = 0;
    int calls = 0;
    watcher.onOwnerResigned = [&resignations] { ++resignations; };
    watcher.onScreenshot = [&calls] { ++calls; };
    watcher.start();

    // Moving the front between this program's windows.
    second->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(second.get(), 60000));
    first->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(first.get(), 60000));
    QTest::qWait(300);
    if (resigned)
        QVERIFY(resignations >= 1);
    else
        QCOMPARE(resignations, 0);

    // A screenshot while this program is in front.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(QDir(folder).filePath(QStringLiteral("shot.png"))));
    QTest::qWait(FeedbackScreenshotWatcher::batchMs * 4);
    QCOMPARE(calls, screenshots);
}

QTEST_MAIN(gui_FeedbackHostWindows)
#include "gui_FeedbackHostWindows.moc"
