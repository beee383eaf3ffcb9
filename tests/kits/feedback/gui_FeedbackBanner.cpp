#include "FeedbackImages.h"
#include "FeedbackTestKit.h"
#include "kits/feedback/FeedbackBannerPanel.h"
#include "kits/feedback/FeedbackBannerView.h"
#include "kits/feedback/FeedbackComposerWindow.h"
#include "kits/feedback/FeedbackLook.h"
#include "kits/feedback/FeedbackReporter.h"
#include "kits/feedback/FeedbackScreenshotWatcher.h"
#include "kits/feedback/FeedbackSymbol.h"
#include "platform/Clock.h"
#include "platform/Compositor.h"
#include "platform/Spring.h"
#include "platform/WindowHints.h"
#include "support/ShotFolder.h"
#include "support/XDesktop.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tessel;
using Panel = tessel::FeedbackBannerPanel;
using Reporter = tessel::FeedbackReporter;

namespace {
// A window of the program, `width` × 400, light or dark, shown and made active.
std::unique_ptr<QWidget> programWindow(int width, bool dark = false,
                                       const QString &text = QStringLiteral("Week of March 2"))
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(text);
    auto *layout = new QVBoxLayout(window.get());
    auto *label = new QLabel(text, window.get());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    QPalette colours = window->palette();
    colours.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x20) : QColor(0xF7, 0xF7, 0xF5));
    colours.setColor(QPalette::WindowText, dark ? QColor(0xF2, 0xF2, 0xF4) : QColor(0x1D, 0x1D, 0x1F));
    window->setPalette(colours);
    window->setAutoFillBackground(true);
    window->resize(width, 400);
    window->move(120, 140);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get(), 60000)) qWarning("the window did not show");
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get(), 60000)) qWarning("the window did not become active");
    return window;
}

// The reporter over a real desktop: a clock that moves 3 s between offers, waits long enough for a
// person's hands, the log collected.
class BannerWorld
{
public:
    BannerWorld() : clock([this] { return now; })
    {
        Reporter::setWaitScaleForTests(10);
        Panel::trackActivations();
        FeedbackScreenshotWatcher::setScreenshotFolder(
            QDir(feedback.home.path()).filePath(QStringLiteral("Shots")));
        Feedback::configure([this](FeedbackConfiguration &configuration) {
            configuration.logHandler = [this](const QString &line) { log.append(line); };
        });
        Reporter::shared().resetForTesting();
    }
    ~BannerWorld()
    {
        Reporter::shared().resetForTesting();
        if (QWidget *composer = FeedbackComposerWindow::openWindow()) composer->close();
        QTRY_VERIFY(!FeedbackComposerWindow::isOpen());
        Reporter::setWaitScaleForTests(1);
        FeedbackScreenshotWatcher::setScreenshotFolder({});
    }
    void offer()
    {
        now = now.addSecs(3);
        Reporter::shared().offer(Reporter::Trigger::screenshot);
    }
    // The panel's frame once the window manager placed it and its entrance ended.
    QRect panelFrame()
    {
        QWidget *panel = Panel::shared().panel();
        if (!QTest::qWaitForWindowExposed(panel, 60000)) qWarning("the banner did not show");
        if (!QTest::qWaitFor([] { return !Panel::shared().entering(); }, 60000))
            qWarning("the banner kept entering");
        QTest::qWait(150);
        return panel->geometry();
    }

    test::FeedbackWorld feedback;
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    Clock::Override clock;
    QStringList log;
};

// Another program's window: xmessage, as another client of the display, titled "Another program".
std::unique_ptr<QProcess> otherProgram()
{
    auto other = std::make_unique<QProcess>();
    other->start(QStringLiteral("xmessage"),
                 {QStringLiteral("-title"), QStringLiteral("Another program"), QStringLiteral("Hello")});
    if (!other->waitForStarted(60000)) qWarning("xmessage did not start");
    return other;
}

// Brings a window to the front as a pager or a click on it would.
void bringToFront(qulonglong window)
{
    test::XDesktop::xdotool(
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
}

// Brings another program's window of that title to the front once it shows; false when none shows.
bool bringToFront(const QString &title)
{
    QString found;
    const auto shown = [&] {
        found =
            test::XDesktop::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
        return !found.isEmpty();
    };
    if (!QTest::qWaitFor(shown, 60000)) return false;
    bringToFront(found.split(QLatin1Char('\n')).first().toULongLong());
    return true;
}

void shoot(const QString &name)
{
    static test::ShotFolder folder(QStringLiteral("feedback-banner"));
    QTest::qWait(250);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder.file(name + QStringLiteral(".png")));
}
} // namespace

// The banner on a real desktop: where it sits, which window it belongs to, how it takes clicks.
class gui_FeedbackBanner : public QObject
{
    Q_OBJECT
private slots:
    void widthFollowsTheAnchor_data();
    void widthFollowsTheAnchor();
    void anchorsSkipWhatCannotCarryABanner();
    void withoutAnAnchorItGoesToTheCornerOnTop();
    void itFollowsAMovingAnchorAndMovesToANewOne();
    void idleDrawsNothing();
    void itEntersSlidingDownAndFadingIn_data();
    void itEntersSlidingDownAndFadingIn();
    void eachTriggerShowsItsSymbolAndTitle_data();
    void eachTriggerShowsItsSymbolAndTitle();
    void theCrossDismissesAsTheUser();
    void tellUsActsOnTheFirstClickWithoutTakingTheFocus();
    void looks();
    void screenshotsOfTheProgramBringIt_data();
    void screenshotsOfTheProgramBringIt();
};

void gui_FeedbackBanner::widthFollowsTheAnchor_data()
{
    QTest::addColumn<int>("anchorWidth");
    QTest::addColumn<int>("panelWidth");
    QTest::addRow("1000") << 1000 << 528;
    QTest::addRow("400") << 400 << 444;
    QTest::addRow("300") << 300 << 348;
}

void gui_FeedbackBanner::widthFollowsTheAnchor()
{
    QFETCH(int, anchorWidth);
    QFETCH(int, panelWidth);
    QCOMPARE(Panel::panelWidth(anchorWidth), panelWidth);
    BannerWorld world;
    const auto anchor = programWindow(anchorWidth);
    // The frame (decorations included) is the reference: the client is made that much narrower.
    const int decorations = anchor->frameGeometry().width() - anchor->width();
    anchor->resize(anchorWidth - decorations, anchor->height());
    QTRY_COMPARE(anchor->frameGeometry().width(), anchorWidth);
    QTest::qWait(200);
    world.offer();
    QCOMPARE(Panel::shared().anchor(), anchor.get());
    const QRect frame = world.panelFrame();
    QCOMPARE(frame.width(), panelWidth);
    QCOMPARE(frame, Panel::anchoredFrame(anchor->frameGeometry(), anchor->geometry()));
    // The capsule's top is 6 px into the client area, centred on the window.
    QCOMPARE(frame.top() + Panel::shadowTop, anchor->geometry().top() + 6);
    QVERIFY(qAbs(frame.center().x() - anchor->frameGeometry().center().x()) <= 1);
    // The title shows, whole where there is room, else cut with an ellipsis, never blank.
    auto *title = Panel::shared().view()->findChildren<QLabel *>().value(0);
    QVERIFY(title);
    QTRY_VERIFY(!title->text().isEmpty());
    if (anchorWidth >= 400) QCOMPARE(title->text(), QStringLiteral("Screenshot taken"));
}

void gui_FeedbackBanner::anchorsSkipWhatCannotCarryABanner()
{
    BannerWorld world;
    // Only windows that cannot carry a banner: none.
    auto tiny = std::make_unique<QWidget>();
    tiny->resize(270, 100);
    tiny->show();
    QVERIFY(QTest::qWaitForWindowExposed(tiny.get(), 60000));
    QDialog modal;
    modal.setModal(true);
    modal.resize(500, 300);
    modal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modal, 60000));
    QMenu popup;
    popup.addAction(QStringLiteral("An item"));
    popup.setFixedSize(320, 200);
    popup.popup(QPoint(900, 600));
    QVERIFY(QTest::qWaitForWindowExposed(&popup, 60000));
    FeedbackComposerWindow::present(FeedbackIntent::idea, std::nullopt);
    QTRY_VERIFY(FeedbackComposerWindow::isOpen());
    world.offer(); // no banner while the composer is open
    QCOMPARE(Panel::anchorWindow(), nullptr);
    popup.close();
    modal.close();
    FeedbackComposerWindow::openWindow()->close();
    QTRY_VERIFY(!FeedbackComposerWindow::isOpen());

    // A stay-on-top tool window can carry it.
    auto floating = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    floating->resize(400, 300);
    floating->show();
    QVERIFY(QTest::qWaitForWindowExposed(floating.get(), 60000));
    QCOMPARE(Panel::windowLevel(floating.get()), int(Panel::floatingLevel));
    QCOMPARE(Panel::anchorWindow(), floating.get());
    floating->close();

    // A 270-wide active window is passed over for the next by recent activation.
    const auto earlier = programWindow(600);
    const auto narrow = programWindow(270);
    QCOMPARE(QApplication::activeWindow(), narrow.get());
    QCOMPARE(Panel::anchorWindow(), earlier.get());
    // Banners themselves never carry one.
    world.offer();
    QVERIFY(Panel::isBanner(Panel::shared().panel()));
    QCOMPARE(Panel::shared().anchor(), earlier.get());
    earlier->close();
    QCOMPARE(Panel::anchorWindow(), nullptr);
}

void gui_FeedbackBanner::withoutAnAnchorItGoesToTheCornerOnTop()
{
    BannerWorld world;
    world.offer();
    QCOMPARE(Panel::shared().anchor(), nullptr);
    QCOMPARE(Panel::shared().level(), int(Panel::statusBarLevel));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = world.panelFrame();
    QCOMPARE(frame, Panel::cornerFrame(available));
    // The capsule ends 12 px from the right edge, 8 px below the top.
    QCOMPARE(frame.right() - Panel::shadowSide, available.right() - 12);
    QCOMPARE(frame.top() + Panel::shadowTop, available.top() + 8);
    const auto state = WindowHints::netWmState(Panel::shared().panel()->windowHandle());
    QVERIFY(state && state->contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    QVERIFY2(state->contains(QStringLiteral("_NET_WM_STATE_STICKY")) ||
                 WindowHints::desktop(Panel::shared().panel()->windowHandle()) == 0xFFFFFFFFu,
             qPrintable(state->join(QLatin1Char(' '))));
    shoot(QStringLiteral("corner"));
}

void gui_FeedbackBanner::itFollowsAMovingAnchorAndMovesToANewOne()
{
    BannerWorld world;
    const auto first = programWindow(700);
    world.offer();
    QCOMPARE(Panel::shared().anchor(), first.get());
    const QRect before = world.panelFrame();
    first->move(first->pos() + QPoint(140, 90));
    QTRY_COMPARE(Panel::shared().panel()->geometry(), before.translated(140, 90));

    const auto second = programWindow(500);
    second->move(700, 420);
    QTRY_COMPARE(QApplication::activeWindow(), second.get());
    world.offer();
    QCOMPARE(Panel::shared().anchor(), second.get());
    QCOMPARE(Panel::shared().panel()->windowHandle()->transientParent(), second->windowHandle());
    QTRY_COMPARE(world.panelFrame(), Panel::anchoredFrame(second->frameGeometry(), second->geometry()));
    // The old window no longer drags it along.
    const QRect onSecond = Panel::shared().panel()->geometry();
    first->move(first->pos() + QPoint(-100, 0));
    QTest::qWait(200);
    QCOMPARE(Panel::shared().panel()->geometry(), onSecond);
}

void gui_FeedbackBanner::idleDrawsNothing()
{
    BannerWorld world;
    const auto anchor = programWindow(600);
    world.offer();
    world.panelFrame();
    QWidget *view = Panel::shared().view();
    const QImage offering = view->grab().toImage();
    const QPointF inCapsule = QPointF(Panel::shadowSide + 8, Panel::shadowTop + Panel::capsuleHeight / 2) *
                              offering.devicePixelRatio();
    QCOMPARE(offering.pixelColor(inCapsule.toPoint()).rgb(), FeedbackBannerView::capsule().rgb());
    Reporter::shared().dismiss(QStringLiteral("test"));
    const QImage idle = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < idle.height(); y += 3)
        for (int x = 0; x < idle.width(); x += 3)
            QCOMPARE(qAlpha(idle.pixel(x, y)), 0);
}

void gui_FeedbackBanner::itEntersSlidingDownAndFadingIn_data()
{
    QTest::addColumn<bool>("compositor");
    QTest::addRow("composited") << true;
    QTest::addRow("no compositor") << false;
}

void gui_FeedbackBanner::itEntersSlidingDownAndFadingIn()
{
    QFETCH(bool, compositor);
    const Compositor::Override blending(compositor);
    const Spring::Stepped stepped;
    BannerWorld world;
    const auto anchor = programWindow(800);
    world.offer();
    QWidget *panel = Panel::shared().panel();
    FeedbackBannerView *view = Panel::shared().view();
    QVERIFY(QTest::qWaitForWindowExposed(panel, 60000));
    // Before the first frame: the capsule just above the panel's top, the window clear.
    QVERIFY(Panel::shared().entering());
    QVERIFY2(view->capsuleRect().bottom() < 2, qPrintable(QString::number(view->capsuleRect().bottom())));
    QCOMPARE(panel->windowOpacity(), 0.0);

    // On its way: part of the capsule down, half seen; the shape (without a compositor) is what of the
    // capsule has come down, so no black room shows around it.
    Spring::step(5);
    const QRect moving = view->capsuleRect();
    QVERIFY2(moving.top() < Panel::shadowTop && moving.bottom() > 4,
             qPrintable(QString::number(moving.top())));
    QVERIFY(panel->windowOpacity() > 0.0 && panel->windowOpacity() < 1.0);
    if (compositor) {
        QVERIFY(panel->mask().isEmpty());
    } else {
        const QRect shape = panel->mask().boundingRect();
        QCOMPARE(shape.top(), 0);
        QVERIFY2(qAbs(shape.bottom() - moving.bottom()) <= 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(shape.bottom()).arg(moving.bottom())));
        QCOMPARE(shape.left(), Panel::shadowSide);
        // On the screen: the anchor's light ground beside and under the capsule, the capsule's fill in it.
        QTest::qWait(200);
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QPoint origin = panel->geometry().topLeft();
        // The grab is in the display's pixels.
        const auto at = [&screen, origin](int x, int y) {
            return screen.pixelColor((QPointF(origin + QPoint(x, y)) * screen.devicePixelRatio()).toPoint());
        };
        const QColor beside = at(8, 20);
        QVERIFY2(beside.lightness() > 200, qPrintable(beside.name()));
        const QColor under = at(panel->width() / 2, moving.bottom() + 12);
        QVERIFY2(under.lightness() > 200, qPrintable(under.name()));
        const QColor inside = at(Panel::shadowSide + 30, moving.bottom() - 3);
        QVERIFY2(inside.lightness() < 60, qPrintable(inside.name()));
        shoot(QStringLiteral("entering"));
    }

    // It settles in about two fifths of a second, in its place and fully seen.
    const int frames = 5 + Spring::stepUntilIdle();
    QVERIFY2(frames >= 15 && frames <= 45, qPrintable(QString::number(frames)));
    QVERIFY(!Panel::shared().entering());
    QCOMPARE(view->capsuleRect().top(), Panel::shadowTop);
    QCOMPARE(panel->windowOpacity(), 1.0);
    if (!compositor) QCOMPARE(panel->mask().boundingRect().top(), Panel::shadowTop);

    // Offered again while up: re-placed, not entering again.
    world.offer();
    QVERIFY(!Panel::shared().entering());
    QCOMPARE(view->capsuleRect().top(), Panel::shadowTop);

    // It leaves at once; cut short mid-way, the next one enters from the top again.
    Reporter::shared().dismiss(QStringLiteral("test"));
    QVERIFY(!panel->isVisible());
    world.offer();
    Spring::step(4);
    Reporter::shared().dismiss(QStringLiteral("test"));
    QVERIFY(!panel->isVisible());
    QVERIFY(!Panel::shared().entering());
    QCOMPARE(panel->windowOpacity(), 1.0);
    world.offer();
    QVERIFY(Panel::shared().entering());
    QVERIFY(view->capsuleRect().bottom() < 2);
}

void gui_FeedbackBanner::eachTriggerShowsItsSymbolAndTitle_data()
{
    QTest::addColumn<Reporter::Trigger>("trigger");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("title");
    QTest::addRow("screenshot") << Reporter::Trigger::screenshot << QStringLiteral("camera.viewfinder")
                                << QStringLiteral("Screenshot taken");
    QTest::addRow("shake") << Reporter::Trigger::shake
                           << QStringLiteral("iphone.gen3.radiowaves.left.and.right")
                           << QStringLiteral("Shake detected");
}

void gui_FeedbackBanner::eachTriggerShowsItsSymbolAndTitle()
{
    QFETCH(Reporter::Trigger, trigger);
    QFETCH(QString, symbol);
    QFETCH(QString, title);
    BannerWorld world;
    const auto anchor = programWindow(1000);
    world.now = world.now.addSecs(3);
    Reporter::shared().offer(trigger);
    world.panelFrame();
    FeedbackBannerView *view = Panel::shared().view();
    QCOMPARE(view->titleText(), title);
    auto *icon = view->findChildren<FeedbackSymbol *>().value(0);
    QVERIFY(icon && icon != view->closeButton());
    QCOMPARE(icon->name(), symbol);
    // The symbol is drawn: a fair share of its square is inked, not a blank.
    QImage drawn(64, 64, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        FeedbackLook::drawSymbol(painter, symbol, QRectF(drawn.rect()), 64, Qt::black);
    }
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            inked += qAlpha(drawn.pixel(x, y)) > 128;
    QVERIFY2(inked > 64 * 64 / 10 && inked < 64 * 64 / 2, qPrintable(QString::number(inked)));
    shoot(QStringLiteral("trigger-") + QString::fromLatin1(QTest::currentDataTag()));
}

void gui_FeedbackBanner::theCrossDismissesAsTheUser()
{
    BannerWorld world;
    // The whole window, and so the banner's cross, stays on a small or strongly scaled screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto anchor = programWindow(std::min(800, available.width() - 2 * 120));
    QVERIFY(available.contains(anchor->frameGeometry().topRight()));
    world.offer();
    world.panelFrame();
    FeedbackSymbol *cross = Panel::shared().view()->closeButton();
    test::XDesktop::click(cross->mapToGlobal(cross->rect().center()));
    QTRY_VERIFY(!Reporter::shared().offering());
    QCOMPARE(world.log.last(), QStringLiteral("feedback: banner dismissed (user)"));
    QVERIFY(!Panel::shared().panel()->isVisible());
}

void gui_FeedbackBanner::tellUsActsOnTheFirstClickWithoutTakingTheFocus()
{
    BannerWorld world;
    auto typing = std::make_unique<QLineEdit>();
    typing->resize(600, 300);
    typing->show();
    QVERIFY(QTest::qWaitForWindowExposed(typing.get(), 60000));
    typing->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(typing.get(), 60000));
    typing->setFocus();
    QList<QWindow *> focused;
    QObject listening; // the connection ends with this test
    connect(qApp, &QGuiApplication::focusWindowChanged, &listening,
            [&focused](QWindow *w) { focused.append(w); });
    world.offer();
    world.panelFrame();
    QCOMPARE(QApplication::activeWindow(), typing.get());
    QPushButton *tellUs = Panel::shared().view()->tellUsButton();
    test::XDesktop::click(tellUs->mapToGlobal(tellUs->rect().center()));
    QTRY_VERIFY(FeedbackComposerWindow::isOpen());
    QVERIFY(!Reporter::shared().offering());
    QVERIFY(!focused.contains(Panel::shared().panel()->windowHandle()));
}

void gui_FeedbackBanner::looks()
{
    BannerWorld world;
    for (const bool dark : {false, true}) {
        const auto anchor = programWindow(1000, dark);
        world.offer();
        world.panelFrame();
        shoot(dark ? QStringLiteral("on-dark-1000") : QStringLiteral("on-light-1000"));
        Reporter::shared().dismiss(QStringLiteral("test"));
    }
    const auto narrow = programWindow(300);
    world.offer();
    world.panelFrame();
    shoot(QStringLiteral("on-300"));
}

void gui_FeedbackBanner::screenshotsOfTheProgramBringIt_data()
{
    QTest::addColumn<QString>("tool"); // "": none; "quits": took the front, then quit; "stays": a tray tool
    QTest::addColumn<bool>("inFront"); // the program, at the capture
    QTest::addColumn<QString>("file"); // what appears in the screenshot folder
    QTest::addColumn<bool>("banner");
    QTest::addRow("a screenshot of the program") << "" << true << "Screenshot.png" << true;
    QTest::addRow("a sound recorded with the program in front") << "" << true << "Recording.wav" << false;
    QTest::addRow("a tool that took the front and quit, then a screenshot of the program")
        << "quits" << true << "Screenshot.png" << true;
    QTest::addRow("a tray tool started behind the program, then a screenshot of the program")
        << "stays" << true << "Screenshot.png" << true;
    QTest::addRow("a tray tool started behind the program, then a screenshot of another program")
        << "stays" << false << "Screenshot.png" << false;
}

// The real watcher over the real process list and the desktop's real front window, with screenshot tools
// started after the program: a file in the screenshot folder brings the banner when it is a picture taken
// with the program in front, whatever tool ran before.
void gui_FeedbackBanner::screenshotsOfTheProgramBringIt()
{
    QFETCH(QString, tool);
    QFETCH(bool, inFront);
    QFETCH(QString, file);
    QFETCH(bool, banner);
    BannerWorld world;
    world.now = QDateTime::currentDateTimeUtc();
    const QString shots = QDir(world.feedback.home.path()).filePath(QStringLiteral("Shots"));
    QVERIFY(QDir().mkpath(shots));
    const auto program = programWindow(800);
    QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    FeedbackScreenshotWatcher watcher;
    watcher.onScreenshot = [] { Reporter::shared().offer(Reporter::Trigger::screenshot); };
    watcher.start();
    QTRY_VERIFY(!watcher.lookingAtTools());
    const auto lookedAfterTheChange = [&watcher](Qt::ApplicationState state) {
        return QTest::qWaitFor(
            [&] { return QGuiApplication::applicationState() == state && !watcher.lookingAtTools(); }, 60000);
    };

    // The tools run under the names the watcher knows, as links to programs that stand in for them.
    QTemporaryDir tools;
    QVERIFY(QFile::link(QStringLiteral("/usr/bin/xmessage"), tools.filePath(QStringLiteral("spectacle"))));
    QVERIFY(QFile::link(QStringLiteral("/bin/sleep"), tools.filePath(QStringLiteral("flameshot"))));
    QProcess toolRun;
    std::unique_ptr<QProcess> other;
    if (tool == QLatin1String("quits")) {
        // Its window takes the front from the program, then it goes, and the front comes back.
        toolRun.start(tools.filePath(QStringLiteral("spectacle")),
                      {QStringLiteral("-title"), QStringLiteral("Screenshot"), QStringLiteral("Save it?")});
        QVERIFY(toolRun.waitForStarted(60000));
        QVERIFY(bringToFront(QStringLiteral("Screenshot")));
        QVERIFY(lookedAfterTheChange(Qt::ApplicationInactive));
        toolRun.kill();
        QVERIFY(toolRun.waitForFinished(60000));
        bringToFront(program->winId());
        QVERIFY(lookedAfterTheChange(Qt::ApplicationActive));
    } else if (tool == QLatin1String("stays")) {
        // Started while another program is in front, it keeps running, as tray tools do; then the
        // person comes back to the program.
        other = otherProgram();
        QVERIFY(bringToFront(QStringLiteral("Another program")));
        QVERIFY(lookedAfterTheChange(Qt::ApplicationInactive));
        toolRun.start(tools.filePath(QStringLiteral("flameshot")), {QStringLiteral("600")});
        QVERIFY(toolRun.waitForStarted(60000));
        bringToFront(program->winId());
        QVERIFY(lookedAfterTheChange(Qt::ApplicationActive));
    }
    if (!inFront) {
        if (!other) other = otherProgram();
        QVERIFY(bringToFront(QStringLiteral("Another program")));
        QVERIFY(lookedAfterTheChange(Qt::ApplicationInactive));
    }

    // Later than a tool's last 3 s: the file made now is 5 s old by then, still fresh.
    world.now = QDateTime::currentDateTimeUtc().addSecs(5);
    QFile capture(QDir(shots).filePath(file));
    QVERIFY(capture.open(QIODevice::WriteOnly));
    if (file.endsWith(QLatin1String(".wav"))) {
        // A RIFF WAVE header and a little silence.
        QByteArray wave("RIFF\x24\x08\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00"
                        "\x80\x3e\x00\x00\x02\x00\x10\x00"
                        "data\x00\x08\x00\x00",
                        44);
        capture.write(wave + QByteArray(2048, '\0'));
    } else {
        capture.write(test::encoded(test::gradientImage(400, 300), "png"));
    }
    capture.close();
    const QString detected = QStringLiteral("screenshot detected (file)");
    if (banner) {
        QTRY_VERIFY(Panel::shared().panel() && Panel::shared().panel()->isVisible());
        QCOMPARE(Panel::shared().anchor(), program.get());
        QVERIFY(world.log.contains(detected));
    } else {
        QTest::qWait(FeedbackScreenshotWatcher::batchMs * 5);
        QVERIFY(!Panel::shared().panel() || !Panel::shared().panel()->isVisible());
        QVERIFY(!world.log.contains(detected));
    }
    if (toolRun.state() != QProcess::NotRunning) {
        toolRun.kill();
        toolRun.waitForFinished(5000);
    }
    if (other) {
        other->kill();
        other->waitForFinished(5000);
    }
}

QTEST_MAIN(gui_FeedbackBanner)
#include "gui_FeedbackBanner.moc"
