#include "ChooserTestKit.h"
#include "platform/Appearance.h"
#include "support/ShotFolder.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace tessel;
using Method = KestranoSignInMethod;

namespace {
// A window the way a host would show the chooser: a title line over it, on the chooser's ground, in a
// scroll area, and no larger than the screen's free area (at twice the scale five rows need more).
class ChooserWindow : public QScrollArea
{
public:
    explicit ChooserWindow(std::unique_ptr<KestranoSignInChooser> made) : chooser(made.release())
    {
        setWindowTitle(QStringLiteral("Sign in"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(14);
        auto *title = new QLabel(QStringLiteral("Sign in to your Kestrano account"));
        QFont font = title->font();
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText,
                         KestranoSignInRow::primary().resolve(Appearance::shared().isDark()));
        title->setPalette(palette);
        layout->addWidget(title);
        layout->addWidget(chooser);
        page->setAutoFillBackground(true);
        QPalette ground = page->palette();
        ground.setColor(QPalette::Window, KestranoSignInRow::ground().resolve(Appearance::shared().isDark()));
        page->setPalette(ground);
        setWidget(page);
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        resize(std::min(440, free.width() - 20), std::min(560, free.height() - 40));
    }
    KestranoSignInChooser *chooser;
};

// Where a point of a widget is on the X screen, in the screen's own pixels.
QPoint screenPixel(QWidget *widget, QPoint point)
{
    const QPoint logical = widget->mapToGlobal(point);
    const qreal ratio = widget->devicePixelRatioF();
    return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
}

void xdotool(const QStringList &arguments)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

void clickOn(QWidget *widget)
{
    const QPoint at = screenPixel(widget, widget->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

void pressKey(const QString &key)
{
    xdotool({QStringLiteral("key"), key});
}

void screenshot(const test::ShotFolder &shots, const QString &name)
{
    QTest::qWait(150);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 shots.file(name + QStringLiteral(".png"))});
}
} // namespace

// The sign-in chooser on a real display, driven by the X server's own mouse and keyboard.
class gui_KestranoSignInChooser : public QObject
{
    Q_OBJECT
private slots:
    void init() { test::drainMain(); }

    void mouseStartsARowAndATokenMovesItFirst()
    {
        test::ChooserWorld world;
        test::ShotFolder shots(QStringLiteral("sign-in-chooser-x"));
        ChooserWindow window(world.chooser());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));
        screenshot(shots, QStringLiteral("opened"));
        // Each row wholly inside the page and below the one before.
        int bottom = -1;
        for (Method method : window.chooser->shownMethods()) {
            KestranoSignInRow *row = window.chooser->row(method);
            const QRect box(row->mapTo(window.widget(), QPoint(0, 0)), row->size());
            QVERIFY(window.widget()->rect().contains(box));
            QVERIFY(box.top() > bottom);
            bottom = box.bottom();
        }
        clickOn(window.chooser->row(Method::google));
        QTRY_COMPARE(world.sheet.started, 1);
        QCOMPARE(world.sheet.hint(), QStringLiteral("google"));
        QCOMPARE(window.chooser->busy(), std::optional<Method>(Method::google));
        screenshot(shots, QStringLiteral("busy-google"));
        world.sheet.returnWithCode();
        QTRY_COMPARE(world.results->count, 1);
        QCOMPARE(world.results->token, std::optional<QString>(QStringLiteral("acct.chooser")));
        QTRY_COMPARE(window.chooser->shownMethods().first(), Method::google);
        QVERIFY(window.chooser->row(Method::google)->isLast());
        screenshot(shots, QStringLiteral("google-last"));
    }

    void keyboardWalksTheRowsAndShowsAFailure()
    {
        test::ChooserWorld world;
        test::ShotFolder shots(QStringLiteral("sign-in-chooser-x"));
        ChooserWindow window(world.chooser());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, 60000));
        // Tab reaches a row (the window may have handed the first one the focus already), Down the next.
        if (!window.chooser->row(Method::link)->hasFocus()) pressKey(QStringLiteral("Tab"));
        QTRY_VERIFY(window.chooser->row(Method::link)->hasFocus());
        pressKey(QStringLiteral("Down"));
        QTRY_VERIFY(window.chooser->row(Method::google)->hasFocus());
        pressKey(QStringLiteral("Down"));
        QTRY_VERIFY(window.chooser->row(Method::apple)->hasFocus());
        pressKey(QStringLiteral("Down"));
        pressKey(QStringLiteral("Down"));
        KestranoSignInRow *password = window.chooser->row(Method::password);
        QTRY_VERIFY(password->hasFocus());
        // The focused row is scrolled into the window and lies on the screen.
        const QRect shown(password->mapTo(window.viewport(), QPoint(0, 0)), password->size());
        QTRY_VERIFY(window.viewport()->rect().contains(shown));
        screenshot(shots, QStringLiteral("focus-password"));
        for (int i = 0; i < 3; ++i)
            pressKey(QStringLiteral("Up"));
        QTRY_VERIFY(window.chooser->row(Method::google)->hasFocus());
        screenshot(shots, QStringLiteral("focus-google"));
        pressKey(QStringLiteral("Return"));
        QTRY_COMPARE(world.sheet.started, 1);
        QCOMPARE(world.sheet.hint(), QStringLiteral("google"));
        world.sheet.fail(QStringLiteral("This Google account has no Kestrano account yet."));
        QTRY_COMPARE(world.results->count, 1);
        QCOMPARE(window.chooser->failure(),
                 std::optional<QString>("This Google account has no Kestrano account yet."));
        // The row that ran has the keyboard again; space starts it once more and clears the sentence.
        QTRY_VERIFY(window.chooser->row(Method::google)->hasFocus());
        screenshot(shots, QStringLiteral("failure"));
        pressKey(QStringLiteral("space"));
        QTRY_COMPARE(world.sheet.started, 2);
        QVERIFY(!window.chooser->failure());
    }

    // A window to use by hand (TESSEL_CHOOSER_DEMO=<seconds>): each method answers after a moment:
    // the emailed link and Apple sign in, Google fails with a sentence, the password is cancelled and
    // the passkey's security key is dismissed. TESSEL_CHOOSER_LAST=<method> stores a last method first;
    // TESSEL_CHOOSER_DARK=1 draws it dark.
    void demo()
    {
        const int seconds = qEnvironmentVariableIntValue("TESSEL_CHOOSER_DEMO");
        if (seconds <= 0) QSKIP("TESSEL_CHOOSER_DEMO is not set");
        test::ChooserWorld world;
        std::optional<Appearance::Scope> dark;
        if (qEnvironmentVariableIntValue("TESSEL_CHOOSER_DARK") == 1) dark.emplace(true);
        if (qEnvironmentVariableIsSet("TESSEL_CHOOSER_LAST"))
            KestranoPro::setLastSignInMethod(
                KestranoSignInMethods::fromText(qEnvironmentVariable("TESSEL_CHOOSER_LAST")));
        ChooserWindow window(world.chooser());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 60000));
        QTimer answer;
        answer.setInterval(1500);
        QObject::connect(window.chooser->row(Method::passkey), &QAbstractButton::clicked, &answer,
                         qOverload<>(&QTimer::start));
        for (Method method : {Method::link, Method::google, Method::apple, Method::password})
            QObject::connect(window.chooser->row(method), &QAbstractButton::clicked, &answer,
                             qOverload<>(&QTimer::start));
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            answer.stop();
            if (world.passkey->pending) {
                world.passkey->dismiss();
                return;
            }
            const QString hint = world.sheet.hint();
            if (hint == QLatin1String("google"))
                world.sheet.fail(QStringLiteral("This Google account has no Kestrano account yet."));
            else if (hint == QLatin1String("password"))
                world.sheet.close();
            else
                world.sheet.returnWithCode();
        });
        const QPoint at = screenPixel(window.chooser, QPoint(0, 0));
        std::printf("chooser at %d,%d for %d s\n", at.x(), at.y(), seconds);
        std::fflush(stdout);
        QTest::qWait(seconds * 1000);
    }
};

QTEST_MAIN(gui_KestranoSignInChooser)
#include "gui_KestranoSignInChooser.moc"
