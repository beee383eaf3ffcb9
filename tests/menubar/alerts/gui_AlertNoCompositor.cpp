/*
 * Checks on a real X server that alert windows leave no black box around their rounded shapes when
 * nothing composites the desktop. The root window is painted in one known colour, a card or banner
 * panel is shown over it, and the whole screen is read back so that single pixels can be compared
 * with that colour. FakeCompositor plays a compositor starting and stopping, which must lift the
 * panel's shape and bring it back. The tests need the xcb platform, the xsetroot and import
 * programs, and a session where no compositor is running; initTestCase() paints the background
 * that the later pixel checks rely on.
 */
#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/alerts/BannerView.h"
#include "platform/Compositor.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <xcb/xcb.h>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// Far enough from black for the pixel check to tell them apart: the channels differ by 58 + 110 +
// 165 = 333 in sum, against a tolerance of 12.
const QColor desktopColour(58, 110, 165);

// A compositor stand-in: another X client that owns `_NET_WM_CM_S0` while it lives.
class FakeCompositor
{
public:
    // Opens a connection of its own, so that the X server sees a client separate from the Qt
    // program. The window is there just to own the selection; it is never mapped.
    FakeCompositor()
    {
        m_c = xcb_connect(nullptr, nullptr);
        // The iterator starts at screen 0, the one that the S0 in the selection's name refers to.
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char *name = "_NET_WM_CM_S0";
        // The 0 (only_if_exists) lets the server create the atom when nobody has used the name
        // yet. The reply is allocated by xcb and belongs to the caller, hence the free below.
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, quint16(qstrlen(name)), name), nullptr);
        xcb_set_selection_owner(m_c, m_window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        // Requests are buffered on the client side; without the flush the server might not learn
        // of the new owner while the test waits for it.
        xcb_flush(m_c);
    }
    // Closing the connection makes the server destroy the window, which leaves the selection
    // without an owner, just as when a real compositor exits.
    ~FakeCompositor() { xcb_disconnect(m_c); }
    // A copy would disconnect the same connection a second time.
    FakeCompositor(const FakeCompositor &) = delete;
    FakeCompositor &operator=(const FakeCompositor &) = delete;

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_window = 0;
};

// Fixed contents for the card, so that these tests need neither a feed nor a controller.
AlertCardModel noCompositorModel()
{
    AlertCardModel m;
    m.countdown = QStringLiteral("in 1:22");
    m.title = QStringLiteral("Design review");
    m.span = QStringLiteral("10:00 \u2013 10:30 AM");
    m.joinLabel = QStringLiteral("Join Zoom");
    m.snoozes = {{QStringLiteral("1 min"), 1000}, {QStringLiteral("5 min"), 5000}};
    return m;
}

// The screen as the X server shows it, in device pixels.
QImage noCompositorScreen(const QString &keepAs)
{
    const QString path = QDir::tempPath() + QStringLiteral("/tessel-alert-shots/") + keepAs;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Takes the picture from outside the program, so it holds what the server displays and not
    // what Qt believes it painted. When import fails the result is a null image, which the callers
    // check before reading pixels.
    if (QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), path}) != 0)
        return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Compares the summed difference of the three channels. A pixel of (61, 112, 168) is off by 3 + 2
// + 3 = 8 and counts as desktop; (62, 114, 169) is off by 12 and does not.
bool noCompositorIsDesktop(const QImage &screen, const QPoint &at)
{
    const QColor c = screen.pixelColor(at);
    return std::abs(c.red() - desktopColour.red()) + std::abs(c.green() - desktopColour.green()) +
               std::abs(c.blue() - desktopColour.blue()) <
           12;
}
} // namespace

// On a desktop without a compositor (the test session has none) the centred card and the banner
// show no black box around their rounded shapes: the desktop shows through where they are not.
class gui_AlertNoCompositor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void compositorFollowsTheSelectionOwner();
    void cardShowsTheDesktopAroundIt();
    void bannerShowsTheDesktopAtItsCorners();
};

void gui_AlertNoCompositor::initTestCase()
{
    // Shapes and selection owners exist on X alone, so another platform plugin has to fail here
    // and not in some later pixel check.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), desktopColour.name()}),
             0);
}

void gui_AlertNoCompositor::compositorFollowsTheSelectionOwner()
{
    // Precondition for the whole file: with a compositor already running, the panels would not be
    // shaped.
    QVERIFY(!Compositor::running());
    QSignalSpy changed(&Compositor::shared(), &Compositor::changed);
    {
        FakeCompositor compositor;
        // The signal is counted as well as the state: one change for the start and a second for
        // the end, with no repeats between.
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(Compositor::running());
    }
    // Its client gone, the selection has no owner.
    QTRY_COMPARE(changed.count(), 2);
    QVERIFY(!Compositor::running());
}

void gui_AlertNoCompositor::cardShowsTheDesktopAroundIt()
{
    test::TempHome home;
    auto *view = new AlertCardView(noCompositorModel(), AlertActions{}, true);
    // The panel is made exactly as large as the view asks for, so the view's margin for the shadow
    // lies inside the window.
    const QSize size = view->sizeHint();
    const QRect frame(QPoint(300, 200), size);
    std::unique_ptr<AlertPanel> panel(AlertPanel::make(frame, false, true));
    panel->setContent(view);
    panel->orderFront();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get(), 60000));
    QVERIFY(panel->shaped());
    // Exposed means that the window is on the screen, not that its painting has arrived there; the
    // picture is taken a little later.
    QTest::qWait(400);

    const QImage screen = noCompositorScreen(QStringLiteral("card-no-compositor.png"));
    QVERIFY(!screen.isNull());
    // Geometry is in logical pixels and the picture in device pixels. At a ratio of 2, the point
    // (303, 203) is looked up at (606, 406).
    const qreal ratio = panel->devicePixelRatioF();
    // groundRect() is in the view's coordinates; adding the panel's top left corner turns it into
    // screen coordinates.
    const QRectF ground = view->groundRect().translated(panel->geometry().topLeft());
    const auto device = [ratio](const QPointF &p) {
        return QPoint(qRound(p.x() * ratio), qRound(p.y() * ratio));
    };
    // Inside the window, outside the ground: the shadow's margin and the rounded corners show the
    // desktop, not black.
    const QRect window = panel->geometry();
    // Four samples: near two opposite window corners, at the ground's own corner that the rounding
    // cuts off, and in the margin above the card. With the window at (300, 200) the first is (303,
    // 203).
    for (const QPointF &p :
         {QPointF(window.left() + 3, window.top() + 3), QPointF(window.right() - 3, window.bottom() - 3),
          QPointF(ground.left() + 2, ground.top() + 2), QPointF(window.center().x(), window.top() + 4)})
        QVERIFY2(noCompositorIsDesktop(screen, device(p)),
                 qPrintable(QStringLiteral("%1,%2 is %3")
                                .arg(p.x())
                                .arg(p.y())
                                .arg(screen.pixelColor(device(p)).name())));
    // The ground itself is the card's, opaque.
    const QPoint inside = device(QPointF(ground.left() + 30, ground.center().y()));
    // Two checks, because a plain black box would also differ from the desktop and pass the first
    // one.
    QVERIFY(!noCompositorIsDesktop(screen, inside));
    QVERIFY(screen.pixelColor(inside) != QColor(Qt::black));

    // A compositor starting lifts the shape: the see-through surround and its shadow come back.
    {
        FakeCompositor compositor;
        // The same panel has to follow the change while it is open; it is not made anew.
        QTRY_VERIFY(!panel->shaped());
    }
    QTRY_VERIFY(panel->shaped());
}

void gui_AlertNoCompositor::bannerShowsTheDesktopAtItsCorners()
{
    test::TempHome home;
    auto *view = new BannerView(QStringLiteral("Design review"), QStringLiteral("in 2 min"),
                                QStringLiteral("Join Zoom"), AlertActions{});
    // Sized from the view's hint, as for the card, so the window's corners are the banner's
    // corners.
    const QRect frame(QPoint(900, 40), view->sizeHint());
    std::unique_ptr<AlertPanel> panel(AlertPanel::make(frame, true));
    panel->setContent(view);
    panel->orderFront();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get(), 60000));
    QVERIFY(panel->shaped());
    QTest::qWait(400);
    const QImage screen = noCompositorScreen(QStringLiteral("banner-no-compositor.png"));
    QVERIFY(!screen.isNull());
    const qreal ratio = panel->devicePixelRatioF();
    const QRect window = panel->geometry();
    const auto device = [ratio](const QPoint &p) {
        return QPoint(qRound(p.x() * ratio), qRound(p.y() * ratio));
    };
    // bottomRight() of a QRect is the last pixel inside it, so both samples lie one pixel in from
    // their corner, where the rounding leaves the desktop visible.
    for (const QPoint &corner : {window.topLeft() + QPoint(1, 1), window.bottomRight() - QPoint(1, 1)})
        QVERIFY(noCompositorIsDesktop(screen, device(corner)));
    // Guards against a shape that cuts away everything, which would satisfy the corner checks too.
    QVERIFY(!noCompositorIsDesktop(screen, device(window.center())));
}

QTEST_MAIN(gui_AlertNoCompositor)
#include "gui_AlertNoCompositor.moc"
