/*
 * Checks that the self-tests judge an alert window by what the X server holds for it, not by what
 * the toolkit was asked for. The helpers overwrite single properties on the server over the
 * application's own connection, and recipeHolds() must then name exactly the problems this causes,
 * in a fixed order. Most windows here are never shown; only the banner is mapped, because its
 * recipe is read in the shown state. The last test runs the whole self-test and compares its
 * printed lines.
 */
#include "menubar/alerts/AlertPanel.h"
#include "menubar/selftests/SelftestWindows.h"
#include "platform/XQueries.h"
#include "support/TempHome.h"

#include <QTest>
#include <QTextStream>
#include <QWindow>

#include <memory>
#include <xcb/xcb.h>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// Rewrites what the X server holds for a window, as a broken recipe would have left it.
void setOverrideRedirect(QWidget *w, bool on)
{
    // Changing the attribute directly leaves Qt's own idea of the window untouched, so only a
    // reader that asks the server can notice. winId() creates the native window if there is none
    // yet, which lets this work on a panel that was never shown.
    xcb_connection_t *c = XQueries::appConnection();
    const quint32 value = on ? 1 : 0;
    xcb_change_window_attributes(c, xcb_window_t(w->winId()), XCB_CW_OVERRIDE_REDIRECT, &value);
    xcb_flush(c);
}

void dropStates(QWidget *w, const QStringList &names)
{
    xcb_connection_t *c = XQueries::appConnection();
    const auto window = xcb_window_t(w->winId());
    const quint32 stateAtom = XQueries::atom(c, "_NET_WM_STATE");
    QList<quint32> kept;
    // A window without the property is treated as having an empty list. The states that are kept
    // stay in their order, and the whole property is replaced, even by nothing when all were
    // dropped.
    for (quint32 atom : XQueries::cardinals(c, window, stateAtom).value_or(QList<quint32>()))
        if (!names.contains(XQueries::atomName(c, atom))) kept.append(atom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, stateAtom, XCB_ATOM_ATOM, 32, quint32(kept.size()),
                        kept.constData());
    xcb_flush(c);
}

// 0xFFFFFFFF is the window manager convention for "on all desktops"; any other number is a single
// desktop, counted from 0.
void setDesktop(QWidget *w, quint32 desktop)
{
    xcb_connection_t *c = XQueries::appConnection();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(w->winId()),
                        XQueries::atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &desktop);
    xcb_flush(c);
}

void setInputHint(QWidget *w, bool input)
{
    xcb_connection_t *c = XQueries::appConnection();
    // WM_HINTS is nine 32-bit words. The first is a set of flags, where 1 says that only the input
    // field counts, and the second is that field; the rest is ignored.
    const quint32 hints[9] = {1, input ? 1u : 0u, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(w->winId()), XCB_ATOM_WM_HINTS,
                        XCB_ATOM_WM_HINTS, 32, 9, hints);
    xcb_flush(c);
}
} // namespace

// The window recipe as the X server holds it, on the real display of an X session.
class gui_SelftestWindows : public QObject
{
    Q_OBJECT

private slots:
    void recipe_data();
    void recipe();
    void plainWindowsFailTheRecipe();
    void shownBannerIsReadAsShown();
    void windowsPassesWithSharingNotMeasured();
};

// Each row bends the panel in some way and lists what must be reported. Taking away
// override-redirect alone costs two points, the level and not activating the app, which is why
// both turn up in each row that starts with false, the level there falling to 0 once the "above"
// state is dropped as well.
void gui_SelftestWindows::recipe_data()
{
    QTest::addColumn<bool>("overrideRedirect");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<quint32>("desktop");
    QTest::addColumn<bool>("input");
    QTest::addColumn<QStringList>("problems");
    const QString floating = QStringLiteral("level 3 is below the screen saver level");
    const QString activates = QStringLiteral("activates the app");
    const quint32 all = 0xFFFFFFFFu;
    QTest::addRow("the full-screen panel holds") << true << QStringList{} << all << true << QStringList{};
    QTest::addRow("managed by the window manager: floating, and focused when mapped")
        << false << QStringList{} << all << true << QStringList{floating, activates};
    QTest::addRow("on one desktop, in the pagers: two behaviours missing, in table order")
        << false << QStringList{QStringLiteral("_NET_WM_STATE_SKIP_PAGER")} << 0u << true
        << QStringList{floating, QStringLiteral("missing canJoinAllSpaces"),
                       QStringLiteral("missing stationary"), activates};
    QTest::addRow("not above full-screen windows, in the task list")
        << false
        << QStringList{QStringLiteral("_NET_WM_STATE_ABOVE"), QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")}
        << all << true
        << QStringList{QStringLiteral("level 0 is below the screen saver level"),
                       QStringLiteral("missing fullScreenAuxiliary"), QStringLiteral("missing ignoresCycle"),
                       activates};
    QTest::addRow("hints that refuse the keyboard")
        << true << QStringList{} << all << false << QStringList{QStringLiteral("cannot take the keyboard")};
}

void gui_SelftestWindows::recipe()
{
    QFETCH(bool, overrideRedirect);
    QFETCH(QStringList, dropped);
    QFETCH(quint32, desktop);
    QFETCH(bool, input);
    QFETCH(QStringList, problems);
    // The panel lies far outside the screen and is never shown, so no window manager touches the
    // properties between the changes and the reading.
    std::unique_ptr<AlertPanel> panel(AlertPanel::make(QRect(-20000, -20000, 800, 600), false));
    setOverrideRedirect(panel.get(), overrideRedirect);
    dropStates(panel.get(), dropped);
    setDesktop(panel.get(), desktop);
    // Written only to refuse the keyboard; in the other rows the hints stay as the panel itself
    // set them, so those rows test them too.
    if (!input) setInputHint(panel.get(), false);
    QStringList notMeasured;
    QCOMPARE(Selftests::recipeHolds(panel.get(), &notMeasured), problems);
    // What X11 cannot answer is reported apart from the problems, in each row alike, so that a
    // panel that holds still gives an empty problem list.
    QCOMPARE(notMeasured, QStringList{QStringLiteral(
                              "kept out of screen sharing: X11 lets any client capture any window")});
    QVERIFY(!panel->isVisible());
}

// An ordinary titled window must miss on nearly all counts, which shows that the check can fail.
// The second argument is left out here, so the list of unmeasured points is optional.
void gui_SelftestWindows::plainWindowsFailTheRecipe()
{
    QWidget titled;
    titled.setWindowFlags(Qt::Window | Qt::WindowTitleHint);
    QCOMPARE(Selftests::recipeHolds(&titled),
             (QStringList{QStringLiteral("level 0 is below the screen saver level"),
                          QStringLiteral("missing canJoinAllSpaces"),
                          QStringLiteral("missing fullScreenAuxiliary"), QStringLiteral("missing stationary"),
                          QStringLiteral("missing ignoresCycle"), QStringLiteral("activates the app"),
                          QStringLiteral("restorable")}));
    QVERIFY(!titled.isVisible());
}

void gui_SelftestWindows::shownBannerIsReadAsShown()
{
    // The corner banner floats, sits beside no full-screen window and never takes the keyboard; shown,
    // it asks not to be focused.
    std::unique_ptr<AlertPanel> banner(AlertPanel::make(QRect(20, 20, 380, 64), true));
    banner->orderFront();
    // The state to be read is that of a mapped window, so the reading waits until the server has
    // really shown the banner.
    QVERIFY(QTest::qWaitForWindowExposed(banner.get(), 60000));
    QCOMPARE(Selftests::recipeHolds(banner.get()),
             (QStringList{QStringLiteral("level 3 is below the screen saver level"),
                          QStringLiteral("missing fullScreenAuxiliary"),
                          QStringLiteral("cannot take the keyboard")}));
}

void gui_SelftestWindows::windowsPassesWithSharingNotMeasured()
{
    test::TempHome home;
    QString text;
    QTextStream out(&text);
    // The result is 0 although one line says NOT MEASURED: a point that cannot be measured does
    // not count as a failure.
    QCOMPARE(Selftests::windows(out), 0);
    // Empty parts are skipped because the newline that ends the output would otherwise add a
    // fourth, empty line.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // A wrong count ends the test here, so the indexes below stay within the list.
    QCOMPARE(lines.size(), 3);
    // Only the beginning is compared, since a measured figure follows it; a failure prints the
    // whole line.
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("two-line clock: ink ")), qPrintable(lines.at(0)));
    QCOMPARE(lines.at(1), QStringLiteral("NOT MEASURED windows: alert panel: kept out of screen sharing: X11 "
                                         "lets any client capture any window"));
    QCOMPARE(
        lines.at(2),
        QStringLiteral(
            "PASS windows: alert recipe holds (decoy refused), join links stay on https or the Zoom app"));
}

QTEST_MAIN(gui_SelftestWindows)
#include "gui_SelftestWindows.moc"
