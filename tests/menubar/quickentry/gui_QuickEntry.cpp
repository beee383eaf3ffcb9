/*
 * Drives the global shortcut and the quick-entry window end to end on an X server: key presses,
 * pointer moves and clicks come from xdotool, and the outcome is read from the window, the stored
 * status, the captured log lines and the server's own focus. The set-up splits the X screen into
 * two monitors and taps the log, and the clean-up undoes the tap. The tests share the QuickEntry
 * and QuickEntryHotkey singletons and the stored defaults, so a chord chosen or a window left open
 * in one test is still there in the next. For that reason they hide the window, and choose a chord
 * themselves where they depend on one.
 */
#include "calendar/entry/QuickEntryPanel.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/feed/FeedTestWorld.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/panel/PanelView.h"
#include "menubar/panel/QuickAddRow.h"
#include "menubar/presence/AppState.h"
#include "menubar/quickentry/QuickEntry.h"
#include "menubar/quickentry/QuickEntryHotkey.h"
#include "menubar/quickentry/QuickEntryWindow.h"
#include "menubar/quickentry/TesselQuickEntryModel.h"
#include "menubar/quickentry/TesselQuickEntryView.h"
#include "menubar/settings/GeneralSettings.h"
#include "platform/Defaults.h"
#include "platform/SystemLog.h"
#include "platform/XQueries.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <xcb/xcb.h>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// Gives -1 when the program cannot be started or has not finished within 60 s, so a caller that
// compares the result with 0 covers those cases as well as a failing exit code. Errors the program
// prints go to the test's own output; its normal output is dropped.
int quickRun(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForFinished(60000)) return -1;
    return process.exitCode();
}

// Pictures are only kept for a person to look at; the one thing checked is that the image could be
// saved. The pause before the grab leaves time for pending painting to reach the screen.
void quickShoot(const QString &name)
{
    // Static, so the folder object is made at the first shot and shared by the later ones.
    static const test::ShotFolder shots(QStringLiteral("gui_QuickEntry"));
    QTest::qWait(300);
    // Window 0 means the desktop rather than one window, and 1600 by 1000 covers both 800-wide
    // monitors, so the quick entry is in the picture whichever monitor it opened on.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1600, 1000);
    QVERIFY(shot.save(shots.file(name + QStringLiteral(".png"))));
}

// The names are those initTestCase gives to xrandr, "left" and "right". The result is null while
// Qt does not know such a screen, which is how the set-up checks that the second monitor arrived.
QScreen *quickScreen(const QString &name)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

// The window the X server sends key presses to, 0 when it does not answer.
xcb_window_t quickServerFocus()
{
    xcb_connection_t *c = XQueries::appConnection();
    // Requests on one connection are handled in order, so the answer also reflects the requests
    // sent earlier on the application's connection. xcb hands the reply over to the caller, who
    // frees it; freeing null does nothing.
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
}

// Waits until the window holds the keyboard at the X server as well as in the toolkit. The toolkit
// counts the window active as soon as it has asked the window manager for it; hidden before the
// manager has answered, the window never had the keyboard, and no focus-out ever tells the toolkit.
void quickHoldsKeyboard()
{
    QuickEntryWindow *window = QuickEntry::shared().window();
    QTRY_VERIFY(window->isActiveWindow());
    // QTRY macros keep the event loop running while they poll, which the toolkit needs to take in
    // the window manager's answer. On failure they mark the test failed but by default return only
    // from this helper, so the caller goes on.
    QTRY_COMPARE(quickServerFocus(), xcb_window_t(window->winId()));
}

// Hides the window once it holds the keyboard, and waits until the toolkit has heard it lose it.
void quickHide()
{
    quickHoldsKeyboard();
    QuickEntry::shared().hide();
    // Any other focus window counts, and so does none at all, since null differs from the handle
    // too.
    QTRY_VERIFY(QGuiApplication::focusWindow() != QuickEntry::shared().window()->windowHandle());
}

// Registration is judged by the text it leaves in the defaults, the empty string when nothing is
// stored.
QString quickStatus()
{
    return Defaults::standard().stringOr(QString::fromLatin1(TesselQuickEntryModel::statusKey), QString());
}

// apply() is not told the choice, so the value has to be stored before the call. The tests read
// the status straight afterwards and so rely on the registration being finished when this returns.
void quickChoose(const QString &choice)
{
    Defaults::standard().setValue(QString::fromLatin1(TesselQuickEntryModel::hotkeyKey), choice);
    QuickEntryHotkey::shared().apply();
}

// The detail line of the General page's quick-entry row.
QString quickSettingsDetail(GeneralSettings &page)
{
    QCoreApplication::sendPostedEvents(); // a scheduled rebuild
    QApplication::processEvents();
    // isVisibleTo asks whether the row would show if the page did, so the result does not depend
    // on the page itself being on screen. A row that is hidden within the page is passed over.
    for (Row *r : page.findChildren<Row *>())
        if (r->isVisibleTo(&page) && r->labelWidget()->text() == QLatin1String("Quick entry from any app"))
            return r->detailWidget()->text();
    // A text no row would carry, so a failed comparison tells a missing row from one with the
    // wrong detail.
    return QStringLiteral("<no row>");
}

// Sets (or, given nothing, unsets) the session's variables for the life of the object.
class QuickSessionVariables
{
public:
    // An empty value means the variable is removed, not set to nothing: ("x11", "") sets
    // XDG_SESSION_TYPE and takes WAYLAND_DISPLAY out of the environment.
    QuickSessionVariables(const QByteArray &type, const QByteArray &wayland)
    {
        for (const auto &[name, value] :
             {std::pair{"XDG_SESSION_TYPE", type}, std::pair{"WAYLAND_DISPLAY", wayland}}) {
            // Saved before it is changed. Whether it was set is kept apart from the value, because
            // qgetenv gives an empty array both for an unset variable and for an empty one.
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    ~QuickSessionVariables()
    {
        for (const Saved &saved : std::as_const(m_saved)) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    // A copy would put the old values back a second time, possibly over later changes.
    QuickSessionVariables(const QuickSessionVariables &) = delete;
    QuickSessionVariables &operator=(const QuickSessionVariables &) = delete;

private:
    struct Saved
    {
        // Points at the string literals in the constructor, which last as long as the program.
        const char *name;
        bool set;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

// Another X client holding Ctrl+Alt+N on the root window, as another application would.
class ChordHolder
{
public:
    ChordHolder()
    {
        // A connection of its own makes this a different client to the server. Grabs belong to
        // clients, so a second grab on the application's connection would not conflict with the
        // first.
        m_c = xcb_connect(nullptr, nullptr);
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        const int first = setup->min_keycode;
        // Both ends count: keycodes 8 to 255 give 255 - 8 + 1 = 248, which still fits the 8-bit
        // count of the request.
        const int count = setup->max_keycode - first + 1;
        xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, quint8(first), quint8(count)), nullptr);
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        // The reply holds keysyms_per_keycode entries for each keycode, so i times that number is
        // the first, unshifted entry of keycode first + i. 0x6e is the keysym of a small n.
        // Keycode 0 is never a real key, so m_key doubles as the "not found yet" mark that ends
        // the loop.
        for (int i = 0; i < count && !m_key; ++i)
            if (syms[i * map->keysyms_per_keycode] == 0x6e) m_key = quint8(first + i);
        // The keysyms lie inside the reply, so it may go only after the search.
        std::free(map);
        // The checked form waits for the server's verdict. The server refuses a key and modifier
        // combination that another client has already grabbed on the same window, and that refusal
        // is what m_held records.
        xcb_generic_error_t *error = xcb_request_check(
            m_c, xcb_grab_key_checked(m_c, 1, m_root, GlobalKeyGrab::control | GlobalKeyGrab::alt, m_key,
                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        m_held = !error;
        std::free(error);
    }
    // Lets the chord go and waits for the server to have done it, before going.
    ~ChordHolder()
    {
        if (m_held) xcb_ungrab_key(m_c, m_key, m_root, GlobalKeyGrab::control | GlobalKeyGrab::alt);
        // The reply itself is not wanted. The server answers requests in order, so once it is here
        // the ungrab has been carried out and the application can take the chord.
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        xcb_disconnect(m_c);
    }
    // False is a useful answer too: it shows that someone else, here the application, holds the
    // chord at the server.
    [[nodiscard]] bool held() const { return m_held; }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    quint8 m_key = 0;
    bool m_held = false;
};
} // namespace

// The global shortcut and the floating quick-entry window on a real X server with two monitors.
class gui_QuickEntry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void registrationStatuses();
    void pressToggles();
    void opensOnThePointersMonitorAndGrowsDownward();
    void escapeAndAnotherWindowHide();
    void shortcutShownAsTheSessionAllows_data();
    void shortcutShownAsTheSessionAllows();

private:
    std::unique_ptr<test::TempHome> m_home;
    // Only the shortcut's own log lines, gathered by the tap from initTestCase for the whole run;
    // a test that counts them clears the list first.
    QStringList m_log;
};

void gui_QuickEntry::initTestCase()
{
    // Grabs, focus queries and xdotool all need an X server, so under another Qt platform the run
    // stops here.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Made before mainRoot() is asked for and the calendars are installed, and kept in a member so
    // that it lasts for all the tests.
    m_home = std::make_unique<test::TempHome>();
    QVERIFY(test::VdirFixture::install(calendar::EventStore::mainRoot()));
    calendar::CalendarWriter::setForceDryRun(true);
    // Other lines are dropped, which lets the tests compare the whole list and its size. The tap
    // captures this object and must therefore be removed before the object goes.
    SystemLog::setTap([this](const QString &line) {
        if (line.startsWith(QStringLiteral("Tessel Calendar quick entry shortcut"))) m_log.append(line);
    });
    // The geometry reads width in pixels/millimetres by height in pixels/millimetres plus the
    // offset. This monitor covers x 0 to 799 and takes over the output "screen"; the next begins
    // at x = 800 and has no output, "none".
    QCOMPARE(quickRun(QStringLiteral("xrandr"),
                      {QStringLiteral("--setmonitor"), QStringLiteral("left"),
                       QStringLiteral("800/211x1000/264+0+0"), QStringLiteral("screen")}),
             0);
    QCOMPARE(quickRun(QStringLiteral("xrandr"),
                      {QStringLiteral("--setmonitor"), QStringLiteral("right"),
                       QStringLiteral("800/211x1000/264+800+0"), QStringLiteral("none")}),
             0);
    // Qt learns of new monitors through X events, so the list is polled with the event loop
    // running.
    QVERIFY(QTest::qWaitFor([] { return QGuiApplication::screens().size() == 2; }, 60000));
    QVERIFY(quickScreen(QStringLiteral("right")));
}

void gui_QuickEntry::cleanupTestCase()
{
    SystemLog::setTap({});
    calendar::CalendarWriter::setForceDryRun(false);
    QuickEntry::shared().hide();
}

void gui_QuickEntry::registrationStatuses()
{
    m_log.clear();
    quickChoose(QStringLiteral("ctrl-opt-space"));
    QCOMPARE(quickStatus(), QStringLiteral("ready"));
    QCOMPARE(m_log, QStringList{QStringLiteral("Tessel Calendar quick entry shortcut ctrl-opt-space: 0")});
    // The same choice again: nothing is registered, nothing logged.
    const int registrations = QuickEntryHotkey::shared().registrations();
    quickChoose(QStringLiteral("ctrl-opt-space"));
    // The registration count and the log are both compared, so a silent second registration would
    // be noticed as well.
    QCOMPARE(QuickEntryHotkey::shared().registrations(), registrations);
    QCOMPARE(m_log.size(), 1);
    {
        // The inner scope matters: the holder must be gone before "opt-cmd-n" is chosen again
        // below, or that choice would come out as taken too.
        ChordHolder other;
        QVERIFY(other.held());
        quickChoose(QStringLiteral("opt-cmd-n"));
        QCOMPARE(quickStatus(), QStringLiteral("taken (10): another app holds this shortcut"));
        QCOMPARE(m_log.last(), QStringLiteral("Tessel Calendar quick entry shortcut opt-cmd-n: 10"));
    }
    quickChoose(QStringLiteral("off"));
    QCOMPARE(quickStatus(), QStringLiteral("off"));
    // Back to the default: the chord the other client let go is free, and so is the old one.
    quickChoose(QStringLiteral("opt-cmd-n"));
    QCOMPARE(quickStatus(), QStringLiteral("ready"));
    {
        // The application's grab is checked from outside: a second client is refused, so the
        // status "ready" stands for a real grab at the server.
        ChordHolder other;
        QVERIFY(!other.held());
    }
    quickChoose(QStringLiteral("ctrl-opt-space"));
    {
        // The change let Ctrl+Alt+N go before taking the new chord.
        ChordHolder other;
        QVERIFY(other.held());
    }
    // One line each for the first ctrl-opt-space, the refused opt-cmd-n, the opt-cmd-n that
    // succeeded and the last ctrl-opt-space. Neither the repeated choice nor "off" adds one.
    QCOMPARE(m_log.size(), 4);
}

void gui_QuickEntry::pressToggles()
{
    quickChoose(QStringLiteral("ctrl-opt-space"));
    QCOMPARE(quickStatus(), QStringLiteral("ready"));
    // Cleared just before the press, so the exact list below holds what this one press recorded:
    // the shortcut first, then the opening it caused.
    Stats::clearRecorded();
    QCOMPARE(quickRun(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}),
             0);
    QTRY_VERIFY(QuickEntry::shared().isVisible());
    QCOMPARE(Stats::recorded(),
             (QStringList{QStringLiteral("quickentry.hotkey"), QStringLiteral("quickentry.open")}));
    quickShoot(QStringLiteral("opened-by-the-shortcut"));
    // The second press must find a window that really holds the keyboard; hidden earlier, it would
    // not be seen to lose the focus, and the wait for that below would fail.
    quickHoldsKeyboard();
    QCOMPARE(quickRun(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+space")}),
             0);
    QTRY_VERIFY(!QuickEntry::shared().isVisible());
    QTRY_VERIFY(QGuiApplication::focusWindow() != QuickEntry::shared().window()->windowHandle());
    // The menu bar panel's row only opens.
    Stats::clearRecorded();
    QuickEntry::shared().show();
    QCOMPARE(Stats::recorded(), QStringList{QStringLiteral("quickentry.open")});
    quickHide();
}

void gui_QuickEntry::opensOnThePointersMonitorAndGrowsDownward()
{
    QCOMPARE(quickRun(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("1200"), QStringLiteral("500")}),
             0);
    // The window picks its monitor from the pointer when shown, so Qt has to know the new pointer
    // position first.
    QTRY_COMPARE(QGuiApplication::screenAt(QCursor::pos()), quickScreen(QStringLiteral("right")));
    QuickEntry::shared().show();
    QuickEntryWindow *window = QuickEntry::shared().window();
    QTRY_VERIFY(window->isVisible());
    const QRect area = quickScreen(QStringLiteral("right"))->availableGeometry();
    // The top edge sits 22 percent down the usable area: with all 1000 pixels usable and the area
    // starting at 0, that is 220. The cast drops any fraction.
    QTRY_COMPARE(window->geometry().top(), area.top() + int(0.22 * area.height()));
    // QRect::center() works in whole pixels and rounds, hence the one pixel of leeway.
    QVERIFY(qAbs(window->geometry().center().x() - area.center().x()) <= 1);
    QCOMPARE(window->width(), 460);
    // Taken before typing, since the read-back must make the window taller while its top edge
    // stays put, so that it grows downward only.
    const int top = window->geometry().top();
    const int height = window->height();
    QLineEdit *field = QuickEntry::shared().view()->panel()->field();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("Lunch with Mirel Friday at 1pm at Cafe Luz"));
    QTRY_VERIFY(window->height() > height);
    QCOMPARE(window->geometry().top(), top);
    quickShoot(QStringLiteral("second-monitor-read-back"));
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_VERIFY(QuickEntry::shared().view()->toastShown());
    QCOMPARE(window->geometry().top(), top);
    quickShoot(QStringLiteral("notice-after-an-add"));
    quickHide();
}

void gui_QuickEntry::escapeAndAnotherWindowHide()
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Other"));
    // Covers x 40 to 339 and y 600 to 799, so the later clicks at (150, 700) land in it. They also
    // miss the quick entry, which is 460 wide and centred on the left monitor, so it starts near
    // 400 - 230 = 170.
    other.setGeometry(40, 600, 300, 200);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other, 60000));
    // Brings the pointer to the left monitor, so that the quick entry opens there, beside the
    // other window.
    QCOMPARE(quickRun(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300")}),
             0);
    QuickEntry::shared().show();
    quickHoldsKeyboard();
    QTest::keyClick(QuickEntry::shared().view()->panel()->field(), Qt::Key_Escape);
    QTRY_VERIFY(!QuickEntry::shared().isVisible());
    // The person works in another window for a while, then opens the quick entry again.
    QCOMPARE(quickRun(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("150"), QStringLiteral("700"),
                       QStringLiteral("click"), QStringLiteral("1")}),
             0);
    QTRY_VERIFY(other.isActiveWindow());

    QuickEntry::shared().show();
    // Without this wait the click could come before the window ever had the keyboard, and with no
    // focus to lose it would have no cause to hide.
    quickHoldsKeyboard();
    QCOMPARE(quickRun(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("150"), QStringLiteral("700"),
                       QStringLiteral("click"), QStringLiteral("1")}),
             0);
    QTRY_VERIFY(!QuickEntry::shared().isVisible());
}

// The rows spell out the rule: a session type of "x11" or "wayland" decides alone, whatever the
// display variable says; with another type or none, a Wayland display means no shortcut.
void gui_QuickEntry::shortcutShownAsTheSessionAllows_data()
{
    // Each with the X server of this session in DISPLAY.
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<bool>("available");
    QTest::addRow("an X11 session") << QByteArray("x11") << QByteArray() << true;
    QTest::addRow("an X11 session with a Wayland display left over")
        << QByteArray("x11") << QByteArray("wayland-0") << true;
    QTest::addRow("a Wayland session") << QByteArray("wayland") << QByteArray("wayland-0") << false;
    QTest::addRow("a Wayland session naming no display") << QByteArray("wayland") << QByteArray() << false;
    QTest::addRow("no session type, a Wayland display") << QByteArray() << QByteArray("wayland-0") << false;
    QTest::addRow("no session type, no Wayland display") << QByteArray() << QByteArray() << true;
    // A compositor started from a console login runs in a "tty" session.
    QTest::addRow("a console session with a Wayland display")
        << QByteArray("tty") << QByteArray("wayland-0") << false;
    QTest::addRow("a console session with no Wayland display") << QByteArray("tty") << QByteArray() << true;
}

// Where a session can have no global shortcut, the settings say so and no view shows keys for it.
void gui_QuickEntry::shortcutShownAsTheSessionAllows()
{
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(bool, available);
    {
        test::FeedWorld world;
        world.feed.setSignIn(SignIn::signedIn(QStringLiteral("ada@example.com")));
        const std::unique_ptr<AppState> state = AppState::makeForTesting();
        {
            // The variables need to hold only while the chord is registered. They are back to
            // normal before the page, the panel and the header are built, so those must show the
            // result of the registration.
            const QuickSessionVariables session(sessionType, waylandDisplay);
            // Choosing the chord already in force registers nothing, so going through "off" first
            // forces a fresh attempt under this row's variables.
            quickChoose(QStringLiteral("off"));
            quickChoose(QStringLiteral("ctrl-opt-space"));
        }
        QCOMPARE(quickStatus(),
                 available ? QStringLiteral("ready") : QString::fromLatin1(QuickEntryHotkey::unavailable));

        GeneralSettings page(*state);
        page.resize(576, 1200);
        page.show();
        QCOMPARE(quickSettingsDetail(page),
                 available ? QStringLiteral("Type an event in your own words from any app; Return adds it.")
                           : QStringLiteral("Not available in this session: global shortcuts need an X11 "
                                            "session. Ctrl+N in the window still opens quick entry."));

        PanelView panel(world.feed, *state, [] {});
        // The section is looked up by name and comes back as a general type; the cast gives null
        // if it is missing or something else, which the next line catches.
        const auto *row = qobject_cast<QuickAddRow *>(panel.section(QStringLiteral("QuickAddRow")));
        QVERIFY(row);
        QCOMPARE(row->shortcut(), available ? QStringLiteral("Ctrl+Alt+Space") : QString());

        // The header is built without being shown, as its text can be read either way.
        const TesselQuickEntryView header;
        QCOMPARE(header.glyphs(), available ? QStringLiteral("Ctrl+Alt+Space") : QString());
    }
    // The chord goes, so the next test takes it afresh.
    quickChoose(QStringLiteral("off"));
}

QTEST_MAIN(gui_QuickEntry)
#include "gui_QuickEntry.moc"
