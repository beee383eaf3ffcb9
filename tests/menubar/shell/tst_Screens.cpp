/*
 * Builds the application's widgets in memory, draws each into an image, and checks sizes, visible
 * texts and chosen pixels. QTest calls init() before and cleanup() after each test function and
 * each data row, so a picture depends on neither the real time nor the desktop's appearance. The
 * test functions fill a CalendarFeed and state objects first, build a widget on them and pass it
 * to shoot(). That call may resize the widget, so size checks come after it. Events come from
 * screensEvents(), whose times are offsets from the one fixed moment the clock reports.
 */
#include "menubar/feed/CalendarFeed.h"
#include "menubar/kit/EventRow.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelView.h"
#include "menubar/presence/AppPresence.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/AboutPage.h"
#include "menubar/settings/AlertsPage.h"
#include "menubar/settings/AppPresencePicker.h"
#include "menubar/settings/SignInCard.h"
#include "menubar/settings/TurnOnCard.h"
#include "menubar/shell/MainView.h"
#include "menubar/shell/MainWindow.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::menubar;

// Renders every view of the shell offscreen: the main window at its default and minimum size, the
// panel, both settings pages, each card state, event rows and the presence picker in light and dark.
// With TESSEL_SHOT_DIR set, the images are written to its "tst_Screens" folder as PNG files to look at.
class tst_Screens : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mainWindow();
    void panel();
    void pages();
    void cardStates();
    void eventRows();
    void picker_data();
    void picker();

private:
    // A `width` of 0 leaves the width alone; a positive one is fixed on the widget for good, and
    // the height follows from it.
    QImage shoot(QWidget *widget, const QString &name, int width = 0);
    std::unique_ptr<test::TempHome> m_home;
};

namespace {
// The texts of the labels and buttons a widget shows, one per line.
QString shownText(const QWidget *widget)
{
    // The hosts here are often never shown on screen, where isVisible() would be false for each
    // child. isVisibleTo() asks whether the child would show if `widget` did, so only explicitly
    // hidden parts drop out.
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        if (label->isVisibleTo(widget)) texts.append(label->text());
    for (const QAbstractButton *button : widget->findChildren<QAbstractButton *>())
        if (button->isVisibleTo(widget)) texts.append(button->text());
    return texts.join(QLatin1Char('\n'));
}

// The moment the tests run at. It is ten seconds before 13:56, so the first event, 250 seconds
// later, starts at exactly 14:00:00.
const QDateTime screensNow = QDateTime(QDate(2026, 11, 28), QTime(13, 55, 50));

// Three different cases: one event about to start with a join link, one running since 13:45:50
// without a link, and one tomorrow with no title, no calendar name and a colour that is no hex
// value. eventRows() relies on this order and on the third being the untitled one.
QList<DayEvent> screensEvents()
{
    return {
        {"a",
         "Design review",
         screensNow.addSecs(250),
         screensNow.addSecs(250 + 1800),
         false,
         "Work",
         "#4A7BD0",
         JoinLink{"https://meet.example.com/a", "Meet"},
         {}},
        {"b",
         "Lunch with Sam",
         screensNow.addSecs(-600),
         screensNow.addSecs(1800),
         false,
         "Personal",
         "#2E6B4F",
         std::nullopt,
         {}},
        {"c",
         "",
         screensNow.addDays(1).addSecs(3600),
         screensNow.addDays(1).addSecs(5400),
         false,
         "",
         "nonsense",
         JoinLink{"https://zoom.us/j/123", "Zoom"},
         {}},
    };
}
} // namespace

void tst_Screens::init()
{
    // The temporary home is set up first and released last in cleanup(), so it is in place
    // whenever the appearance or the clock is switched.
    m_home = std::make_unique<test::TempHome>();
    Appearance::shared().setOverride(false);
    Clock::setForTests([] { return screensNow; });
}

// The appearance and the clock are shared by the whole process, so what init() set has to be taken
// back here, even after a failed test.
void tst_Screens::cleanup()
{
    Appearance::shared().setOverride(std::nullopt);
    Clock::setForTests({});
    m_home.reset();
}

QImage tst_Screens::shoot(QWidget *widget, const QString &name, int width)
{
    if (width > 0) {
        // adjustSize() keeps a top-level widget within two thirds of the screen's height. A page
        // with wrapping text therefore gets its full height from heightForWidth() afterwards, or
        // its lower part would be squeezed.
        widget->setFixedWidth(width);
        widget->adjustSize();
        if (widget->hasHeightForWidth()) widget->resize(width, widget->heightForWidth(width));
    }
    widget->ensurePolished();
    // A widget with a layout and a size keeps that size, which lets callers such as cardStates()
    // choose it beforehand. Others take the size of their hint, and polishing first makes that
    // hint use the styled fonts.
    if (!widget->layout() || widget->size().isEmpty()) widget->adjustSize();
    // grab() also draws a widget that was never shown. The image is in device pixels: at a ratio
    // of 2, a window 1180 wide gives 2360 pixels, so callers divide by the ratio or multiply their
    // points by it.
    const QImage image = widget->grab().toImage();
    const QString dir = qEnvironmentVariable("TESSEL_SHOT_DIR");
    // Without the variable nothing is written and the image serves only the checks.
    if (!dir.isEmpty()) {
        const QString mine = QDir(dir).filePath(QStringLiteral("tst_Screens"));
        QDir().mkpath(mine);
        image.save(mine + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return image;
}

void tst_Screens::mainWindow()
{
    MainWindow window;
    // New, it is 1180 by 820, or fitted into a smaller screen's available area.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    if (available.width() >= 1180 && available.height() >= 820) {
        QCOMPARE(window.size(), QSize(1180, 820));
    } else {
        QVERIFY(window.width() <= available.width());
        QVERIFY(window.height() <= available.height());
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, tessel::test::mustComeMs));
    // Checked again after showing, because a window manager may change the size a window asked
    // for.
    QVERIFY(window.width() <= available.width() && window.height() <= available.height());
    const QImage big = shoot(&window, QStringLiteral("main-default"));
    QCOMPARE(big.size() / big.devicePixelRatio(), window.size());
    // The calendar fills the window on the palette's ground.
    QCOMPARE(big.pixelColor(600, 700).rgb(), Theme::ground().rgb());
    // Asks for less than the view allows, so that the window has to stop at its minimum.
    window.resize(400, 300);
    // Down to the view's minimum, itself no larger than the screen allows.
    const QSize least = window.centralWidget()->minimumSize();
    // boundedTo() takes the smaller value of each dimension, so this holds only when `least`
    // exceeds neither constant. A smaller minimum passes, as a small screen may need one.
    QCOMPARE(least.boundedTo(QSize(MainView::minimumWidth, MainView::minimumHeight)), least);
    // The resize of a shown window can take effect later, through the event loop, hence the retry.
    QTRY_COMPARE(window.centralWidget()->size(), least);
    shoot(&window, QStringLiteral("main-minimum"));
}

void tst_Screens::panel()
{
    CalendarFeed feed;
    // The feed is filled before the view is built, so the panel has events to lay out from the
    // start.
    feed.setEvents(screensEvents());
    feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    PanelView view(feed, AppState::shared(), [] {});
    const QImage image = shoot(&view, QStringLiteral("panel"));
    QCOMPARE(image.width() / image.devicePixelRatio(), PanelView::panelWidth);
    QVERIFY(view.sections().contains(QStringLiteral("TimelineCard")));
}

void tst_Screens::pages()
{
    CalendarFeed feed;
    feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
    feed.setCalendars({{"w", "Work", "#4A7BD0"}, {"h", "Home", "#2E6B4F"}});
    feed.setLastSync(QDateTime(QDate(2026, 11, 28), QTime(9, 0)));
    // Feed and state are declared before the pages that take them by reference, so the pages are
    // destroyed first.
    auto state = AppState::makeForTesting();
    state->setSupportCode(QStringLiteral("AB12CD34"));
    AlertsPage alerts(*state, feed);
    shoot(&alerts, QStringLiteral("page-alerts"), 640);
    AboutPage about(*state, feed);
    shoot(&about, QStringLiteral("page-about"), 640);
    // Lower bounds only: they catch a page that collapsed, and leave room for changed texts and
    // fonts. The heights are those shoot() gave the pages at 640 wide.
    QVERIFY(alerts.height() > 600);
    QVERIFY(about.height() > 400);
}

void tst_Screens::cardStates()
{
    CalendarFeed feed;
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    // One card goes through all the states in turn, so each round also checks that the texts of
    // the previous state were replaced where the new ones are expected.
    auto *card = new SignInCard(feed, &host);
    column->addWidget(card);
    host.setFixedWidth(560);
    // Each state shows its own heading, and the words the account service answered.
    struct CardState
    {
        QString name;
        SignIn signIn;
        QStringList shown;
    };
    const QList<CardState> states = {
        {"signin-nokeyring",
         SignIn::noKeyring(),
         {"Connect your Kestrano account", "Continue with Kestrano"}},
        {"signin-refused",
         SignIn::refused(QStringLiteral("the token expired")),
         {"Sign-in needs attention", "Sign in again"}},
        {"signin-offline",
         SignIn::offline(QStringLiteral("no network")),
         {"Reading your calendar again shortly"}},
    };
    for (const CardState &state : states) {
        feed.setSignIn(state.signIn);
        // The texts differ in length from state to state, so the height is worked out anew.
        // shoot() gets no width here and keeps this size.
        host.resize(560, host.heightForWidth(560));
        shoot(&host, state.name);
        QVERIFY(card->isVisibleTo(&host));
        const QString text = shownText(card);
        for (const QString &part : state.shown)
            QVERIFY2(text.contains(part), qPrintable(state.name + QStringLiteral(": ") + text));
    }
    // The loop ended with the offline state, so the card must still show the reason passed with
    // it.
    QVERIFY(shownText(card).contains(QStringLiteral("no network")));
    // Back to the state whose button the loop has just found, so that its absence below can only
    // come from the signing-in flag.
    feed.setSignIn(SignIn::noKeyring());
    feed.setSigningIn(true);
    host.resize(560, host.heightForWidth(560));
    shoot(&host, QStringLiteral("signin-opening"));
    QVERIFY(shownText(card).contains(QStringLiteral("Opening sign-in\u2026")));
    QVERIFY(!shownText(card).contains(QStringLiteral("Continue with Kestrano")));
    auto state = AppState::makeForTesting();
    TurnOnCard turnOn(*state);
    shoot(&turnOn, QStringLiteral("turn-on"), 560);
}

void tst_Screens::eventRows()
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    const QList<DayEvent> events = screensEvents();
    // With three events, both comparisons are true for the third row alone.
    for (int i = 0; i < events.size(); ++i)
        column->addWidget(new EventRow(
            events.at(i), i == events.size() - 1, i == 2, true, true, [] {}, &host));
    shoot(&host, QStringLiteral("event-rows"), 420);
    QStringList titles;
    // findChildren() returns the rows in the order they were created, which is the order of the
    // events.
    for (const EventRow *row : host.findChildren<EventRow *>())
        titles.append(row->title());
    // An event without a title still gets a row a person can read.
    QCOMPARE(titles, (QStringList{"Design review", "Lunch with Sam", "Untitled event"}));
}

void tst_Screens::picker_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
}

void tst_Screens::picker()
{
    QFETCH(bool, dark);
    // Replaces the light appearance from init(). It has to come before the palette below, which
    // copies the colours Theme returns at that moment.
    Appearance::shared().setOverride(dark);
    auto presence = AppPresence::makeForTesting();
    presence->appName = QStringLiteral("Tessel Calendar");
    AppPresencePicker::Style style;
    // The style takes functions rather than colours, so a colour can be looked up when it is
    // needed.
    style.accent = &Theme::accent;
    style.ground = &Theme::accentSoft;
    style.selectedLabel = std::function<QColor()>(&Theme::onAccent);
    style.captionColor = &Theme::muted;
    QWidget host;
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Theme::ground());
    palette.setColor(QPalette::WindowText, Theme::ink());
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&host);
    column->setContentsMargins(16, 12, 16, 12);
    auto *picker = new AppPresencePicker(*presence, style, &host);
    column->addWidget(picker);
    const QImage image =
        shoot(&host, dark ? QStringLiteral("picker-dark") : QStringLiteral("picker-light"), 360);
    // The selected segment ("Menu bar", the left one) is filled with the accent of the appearance.
    const QWidget *segments = picker->switchWidget();
    // Ten pixels in from the left edge and halfway down lies in the left segment. The point is
    // mapped to the host, since the image shows the host, and then scaled: at a ratio of 2, (26,
    // 40) reads pixel (52, 80).
    const QPoint inside = segments->mapTo(&host, QPoint(10, segments->height() / 2));
    const qreal ratio = image.devicePixelRatio();
    QCOMPARE(image.pixelColor(int(inside.x() * ratio), int(inside.y() * ratio)).rgb(), Theme::accent().rgb());
}

QTEST_MAIN(tst_Screens)
#include "tst_Screens.moc"
