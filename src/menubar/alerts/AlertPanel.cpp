#include "menubar/alerts/AlertPanel.h"

#include "menubar/alerts/AlertCardView.h"
#include "menubar/alerts/BannerView.h"
#include "menubar/kit/Theme.h"
#include "platform/Activation.h"
#include "platform/Compositor.h"
#include "platform/WindowHints.h"

#include <QKeyEvent>
#include <QRegion>
#include <QWindow>

namespace tessel::menubar {

AlertPanel::AlertPanel(bool banner, bool card) : QWidget(nullptr), m_banner(banner), m_card(card)
{
    if (banner || card) connect(&Compositor::shared(), &Compositor::changed, this, &AlertPanel::updateShape);
}

AlertPanel *AlertPanel::make(const QRect &frame, bool banner, bool card)
{
    auto *panel = new AlertPanel(banner, card);
    const bool fullScreen = !banner && !card;
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (fullScreen) flags |= Qt::X11BypassWindowManagerHint;
    if (banner) flags |= Qt::WindowDoesNotAcceptFocus;
    panel->setWindowFlags(flags);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    panel->setAttribute(Qt::WA_QuitOnClose, false);
    if (fullScreen) {
        // Opaque, on the alert palette's ground.
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, Theme::Alert::ground());
        panel->setPalette(palette);
        panel->setAutoFillBackground(true);
    } else {
        panel->setAttribute(Qt::WA_TranslucentBackground);
        panel->setAutoFillBackground(false);
    }
    panel->setFocusPolicy(banner ? Qt::NoFocus : Qt::StrongFocus);
    panel->setWindowTitle(QStringLiteral("Meeting alert"));
    panel->setGeometry(frame);
    if (banner) panel->setWindowLevel(bannerLevel);
    // The window manager reads these when the window is first mapped.
    panel->winId();
    WindowHints::markStickyAbove(panel->windowHandle(), fullScreen);
    return panel;
}

void AlertPanel::setContent(QWidget *content)
{
    if (m_content == content) return;
    if (m_content) m_content->deleteLater();
    m_content = content;
    if (!content) return;
    content->setParent(this);
    // The content's own resizes move its shape.
    content->installEventFilter(this);
    content->setGeometry(rect());
    content->show();
    updateShape();
}

void AlertPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_content) m_content->setGeometry(rect());
    updateShape();
}

bool AlertPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize) updateShape();
    return QWidget::eventFilter(watched, event);
}

void AlertPanel::showEvent(QShowEvent *event)
{
    updateShape();
    QWidget::showEvent(event);
}

QPainterPath AlertPanel::opaqueShape() const
{
    if (!m_content) return {};
    if (const auto *card = qobject_cast<const AlertCardView *>(m_content.data()); card && card->centered())
        return card->opaqueShape().translated(card->pos());
    if (const auto *banner = qobject_cast<const BannerView *>(m_content.data()))
        return banner->opaqueShape().translated(banner->pos());
    return {};
}

void AlertPanel::updateShape()
{
    if (!m_banner && !m_card) return;
    const QPainterPath shape = opaqueShape();
    if (shape.isEmpty() || Compositor::running(screen())) {
        clearMask();
        return;
    }
    // Whole pixels only: the edge's half-covered pixels would show their dark blend over black.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void AlertPanel::orderFront()
{
    if (!isVisible()) show();
    raise();
}

void AlertPanel::makeKey()
{
    if (m_banner) return;
    // A stopped activation (a build self-test's focus guard) takes no focus by other means either.
    if (!Activation::shared().activateWindow(this)) return;
    // No window manager hands focus to the full-screen panel: take it directly.
    if (!m_card && windowHandle() && windowHandle()->isExposed()) WindowHints::takeInputFocus(windowHandle());
    setFocus(Qt::ActiveWindowFocusReason);
}

bool AlertPanel::isKey() const
{
    return isVisible() && isActiveWindow();
}

void AlertPanel::orderOut()
{
    onKey = nullptr;
    hide();
    deleteLater();
}

void AlertPanel::keyPressEvent(QKeyEvent *event)
{
    // A copy: the handler may close the alert, which clears `onKey`.
    const std::function<bool(QKeyEvent *)> handler = onKey;
    if (handler && handler(event)) {
        event->accept();
        return;
    }
    // Not handled: the key goes on as on any window (Escape-like cancel requests leave it open).
    QWidget::keyPressEvent(event);
}

} // namespace tessel::menubar
