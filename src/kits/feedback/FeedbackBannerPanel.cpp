/*
 * Decides where the feedback banner's window goes, builds it, and runs its entrance. `show()`
 * picks a frame and a stacking level, has `ensurePanel()` make or keep the window, ties it to the
 * anchor and then starts the spring. While tied, the object filters the anchor's events and
 * re-places the panel when the anchor moves or is resized. The entrance's steps go through
 * `setEntrance()`, which keeps the view's drop, the window's opacity and the mask in agreement.
 */
#include "kits/feedback/FeedbackBannerPanel.h"

#include "kits/feedback/FeedbackBannerView.h"
#include "kits/feedback/FeedbackComposerWindow.h"
#include "kits/feedback/FeedbackExternalHost.h"
#include "kits/feedback/FeedbackFirstMouseHost.h"
#include "platform/Activation.h"
#include "platform/Compositor.h"
#include "platform/Spring.h"
#include "platform/WindowHints.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {
constexpr const char *bannerProperty = "tesselFeedbackBanner";

// Top-level windows, most recently activated first.
QList<QPointer<QWidget>> &bannerPanelRecent()
{
    // The guarded pointers turn null when a window is deleted, so readers must expect null
    // entries; they are dropped at the next activation.
    static QList<QPointer<QWidget>> recent;
    return recent;
}

bool bannerPanelQualifies(const QWidget *window)
{
    if (!window || !window->isWindow() || !window->isVisible()) return false;
    if (FeedbackBannerPanel::isBanner(window) || FeedbackComposerWindow::owns(window)) return false;
    const QRect frame = window->frameGeometry();
    if (frame.width() < FeedbackBannerPanel::minimumAnchorWidth ||
        frame.height() < FeedbackBannerPanel::minimumAnchorHeight)
        return false;
    // Lets normal (0) and floating (3) windows through and keeps out modal dialogs (8) and popups
    // (101).
    return FeedbackBannerPanel::windowLevel(window) < 4;
}
} // namespace

FeedbackBannerPanel &FeedbackBannerPanel::shared()
{
    // Made on first use and never deleted, so no destructor runs while the program's statics are
    // torn down.
    static FeedbackBannerPanel *panel = new FeedbackBannerPanel;
    return *panel;
}

void FeedbackBannerPanel::trackActivations()
{
    static bool tracking = false;
    // The flag is set only once an application object exists, so a call made too early does
    // nothing and a later one still connects.
    if (tracking || !qApp) return;
    tracking = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [] {
        QWidget *active = QApplication::activeWindow();
        if (!active) return;
        auto &recent = bannerPanelRecent();
        // Focus also moves within one window, so the active window is taken out before it goes to
        // the front: each window stands in the list once. With no active window the order is left
        // as it was.
        recent.removeIf([active](const QPointer<QWidget> &w) { return !w || w == active; });
        recent.prepend(active);
    });
}

int FeedbackBannerPanel::windowLevel(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    // The order of the tests matters: a modal dialog that also stays on top must come out as 8,
    // not 3, or it could be taken as an anchor. The window must not be null.
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return popupLevel;
    if (window->isModal()) return modalLevel;
    if (type == Qt::Tool || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return floatingLevel;
    return normalLevel;
}

bool FeedbackBannerPanel::isBanner(const QWidget *window)
{
    return window && window->property(bannerProperty).toBool();
}

QWidget *FeedbackBannerPanel::anchorWindow()
{
    // The list may hold nulls and the same window several times. That does no harm, as nulls fail
    // the test and the first match wins.
    QList<QWidget *> candidates;
    candidates.append(QApplication::activeWindow());
    for (const QPointer<QWidget> &recent : bannerPanelRecent())
        candidates.append(recent.data());
    for (QWidget *window : QApplication::topLevelWidgets())
        candidates.append(window);
    for (QWidget *candidate : candidates)
        if (bannerPanelQualifies(candidate)) return candidate;
    return nullptr;
}

int FeedbackBannerPanel::panelWidth(int referenceWidth)
{
    // A reference width of 1000 gives a capsule of 460 and a panel of 528; 400 gives 376 and 444.
    // At 300 the room is 276, under the minimum, so the capsule is 280 and the panel, 348, reaches
    // 24 px past the reference on both sides.
    const int room = referenceWidth - 24;
    const int capsule = room >= minimumCapsule ? std::min(room, maximumCapsule) : minimumCapsule;
    return capsule + 2 * shadowSide;
}

QRect FeedbackBannerPanel::anchoredFrame(const QRect &anchorFrame, const QRect &anchorClient)
{
    // Centred on the frame, but hung from the client area, so the capsule starts below the title
    // bar. A frame at x 100, 1000 wide, with its client top at 130 gives x 336 and a panel top of
    // 124, which puts the capsule at 136.
    const int width = panelWidth(anchorFrame.width());
    const int capsuleTop = anchorClient.top() + anchorInset;
    return {anchorFrame.x() + (anchorFrame.width() - width) / 2, capsuleTop - shadowTop, width, panelHeight};
}

QRect FeedbackBannerPanel::cornerFrame(const QRect &available)
{
    // Adding 24 undoes what `panelWidth()` takes off, giving the full 460 capsule. The offsets
    // count from the capsule, not the panel: with the free area's right edge at 1440 the panel
    // starts at 934 and the capsule ends at 1428, 12 px short of it.
    const int width = panelWidth(maximumCapsule + 24);
    const int capsuleTop = available.top() + cornerTop;
    return {available.x() + available.width() - width - cornerRight + shadowSide, capsuleTop - shadowTop,
            width, panelHeight};
}

QRect FeedbackBannerPanel::hostFrame(const QRect &ownerFrame)
{
    const int width = panelWidth(ownerFrame.width());
    const int capsuleTop = ownerFrame.top() + hostInset;
    return {ownerFrame.x() + (ownerFrame.width() - width) / 2, capsuleTop - shadowTop, width, panelHeight};
}

QWidget *FeedbackBannerPanel::panel() const
{
    return m_panel.data();
}

void FeedbackBannerPanel::ensurePanel(int level)
{
    // A change of level means a new window, so pointers to the old panel or view must not be kept
    // across `show()`.
    if (m_panel && m_level == level) return;
    if (m_panel) {
        // Also clears `m_anchor`, which makes `show()` see a difference and tie the new window to
        // the same anchor again.
        detach();
        delete m_panel.data();
    }
    m_level = level;
    m_view = new FeedbackBannerView;
    auto *panel = new FeedbackFirstMouseHost(m_view);
    m_panel = panel;
    panel->setObjectName(QStringLiteral("FeedbackBannerPanel"));
    panel->setWindowTitle(QString::fromLatin1(title));
    panel->setProperty(bannerProperty, true);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_NoSystemBackground);
    panel->setWindowFlag(Qt::WindowStaysOnTopHint, level != normalLevel);
    Activation::markNonActivatingPanel(panel);
    panel->resize(panelWidth(maximumCapsule + 24), panelHeight);
    // Forces the native window into being, so `windowHandle()` is there for the sticky hint and
    // for the transient parent. The flags and the translucency have to be set before this.
    panel->winId();
    if (level == statusBarLevel) WindowHints::markStickyAbove(panel->windowHandle(), false);
    // The panel is the connection's context, so the connection ends with it and a remade panel
    // does not add a second one.
    connect(&Compositor::shared(), &Compositor::changed, panel, [this] { updateShape(); });
}

void FeedbackBannerPanel::attach(QWidget *anchor)
{
    // Needs an existing panel, so `show()` calls it only after `ensurePanel()`.
    m_anchor = anchor;
    anchor->installEventFilter(this);
    if (QWindow *window = m_panel->windowHandle()) window->setTransientParent(anchor->windowHandle());
}

void FeedbackBannerPanel::detach()
{
    // May be called when nothing is attached or the anchor is already gone; both pointers are
    // checked.
    if (m_anchor) m_anchor->removeEventFilter(this);
    m_anchor.clear();
    if (m_panel && m_panel->windowHandle()) m_panel->windowHandle()->setTransientParent(nullptr);
}

void FeedbackBannerPanel::show()
{
    QRect frame;
    QWidget *anchor = nullptr;
    // Stays in force only for the corner placement; the other two set their own level.
    int level = statusBarLevel;
    bool placed = false;
    if (FeedbackExternalHost::isHosting()) {
        if (const std::optional<QRectF> owner = FeedbackExternalHost::ownerWindowFrame()) {
            // The window list answers with y counted up from the primary screen's bottom.
            QScreen *primary = QGuiApplication::primaryScreen();
            const double height = primary ? primary->geometry().height() : 0;
            // With a primary screen 900 high, an owner at y 100 and 500 high gets its top at 900 -
            // 100 - 500 = 300.
            const QRect yDown(int(owner->x()), int(height - owner->y() - owner->height()),
                              int(owner->width()), int(owner->height()));
            frame = hostFrame(yDown);
            level = floatingLevel;
            placed = true;
        }
    }
    // Host mode without an owner frame falls through to here as well.
    if (!placed) {
        anchor = anchorWindow();
        if (anchor) {
            frame = anchoredFrame(anchor->frameGeometry(), anchor->geometry());
            level = windowLevel(anchor);
        } else {
            QScreen *primary = QGuiApplication::primaryScreen();
            frame = cornerFrame(primary ? primary->availableGeometry() : QRect(0, 0, 1440, 900));
        }
    }
    // Both answers are taken before `ensurePanel()`, which may clear the anchor and replace the
    // panel. A visible banner remade for a new level thus does not enter a second time.
    const bool moving = m_panel && m_anchor != anchor;
    // A banner already up is only re-placed; one coming up enters.
    const bool entering = !m_panel || !m_panel->isVisible();
    ensurePanel(level);
    // Taken off the screen while its transient parent changes; the `show()` below brings it back.
    if (moving && m_panel->isVisible()) m_panel->hide();
    if (m_anchor != anchor) {
        detach();
        if (anchor) attach(anchor);
    }
    m_panel->setGeometry(frame);
    // Set before the window appears, or it would flash at its final place first. The geometry
    // comes earlier still, because the mask is built from the panel's width.
    if (entering) setEntrance(entranceDistance);
    updateShape();
    m_panel->show();
    m_panel->raise();
    if (entering) enter();
}

void FeedbackBannerPanel::hide()
{
    if (!m_panel) return;
    detach();
    // The spring stops before the reset below, or a later step would overwrite the rest position.
    if (m_entrance) m_entrance->stop();
    m_panel->hide();
    setEntrance(0);
}

bool FeedbackBannerPanel::entering() const
{
    return m_entrance && m_entrance->running();
}

void FeedbackBannerPanel::enter()
{
    if (!m_entrance) m_entrance = new Spring(this);
    // Runs the drop from 66 to 0. The spring is kept for later entrances, and its callback looks
    // up the current panel at each step.
    m_entrance->start(entranceDistance, 0, Spring::Motion::response(entranceResponse, entranceDamping),
                      [this](double drop) { setEntrance(drop); });
}

void FeedbackBannerPanel::setEntrance(double drop)
{
    if (!m_panel || !m_view) return;
    // The capsule never rises quite out of sight, so a shaped panel always has a shape; and the spring's
    // small overshoot is not drawn as a gap above it.
    const double held = std::clamp(drop, 0.0, double(entranceDistance - 2));
    // The view gets the drop before `updateShape()`, which reads it back.
    m_view->setDrop(held);
    m_panel->setWindowOpacity(std::clamp(1.0 - drop / entranceDistance, 0.0, 1.0));
    updateShape();
}

void FeedbackBannerPanel::place()
{
    if (!m_panel || !m_anchor || !m_panel->isVisible()) return;
    m_panel->setGeometry(anchoredFrame(m_anchor->frameGeometry(), m_anchor->geometry()));
}

void FeedbackBannerPanel::updateShape()
{
    if (!m_panel || !m_view) return;
    if (Compositor::running(m_panel->screen())) {
        m_panel->clearMask();
        return;
    }
    // Without a compositor the see-through room would show black: the panel takes the capsule's shape.
    // While it enters, what of the capsule has come down below the panel's top.
    QPainterPath shape;
    // The same sum as the view's `capsuleRect()`; the two must change together, or the mask cuts
    // into the drawn capsule.
    const QRect capsule(shadowSide, shadowTop - int(std::lround(m_view->drop())),
                        m_panel->width() - 2 * shadowSide, capsuleHeight);
    shape.addRoundedRect(QRectF(capsule), capsuleHeight / 2.0, capsuleHeight / 2.0);
    QPainterPath room;
    room.addRect(QRectF(m_panel->rect()));
    // At drop 30 the capsule runs from -18 to 36, and only 0 to 36 is left in the mask.
    m_panel->setMask(QRegion(shape.intersected(room).toFillPolygon().toPolygon()));
}

bool FeedbackBannerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_anchor && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) place();
    // The event is only observed; the anchor still handles it itself.
    return QObject::eventFilter(watched, event);
}

} // namespace tessel
