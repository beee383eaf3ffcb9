#include "menubar/shell/PanelWindow.h"

#include "calendar/shell/Notice.h"
#include "menubar/alerts/SoftShadow.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace tessel::menubar {

PanelWindow::PanelWindow(bool composited)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_composited(composited)
{
    setObjectName(QStringLiteral("TesselPanel"));
    setAttribute(Qt::WA_TranslucentBackground, m_composited);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *column = new QVBoxLayout(this);
    const int edge = shadow() + border;
    column->setContentsMargins(edge, edge, edge, edge);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PanelScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(false);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_scroll);
}

void PanelWindow::setView(PanelView *view)
{
    if (QWidget *old = m_scroll->takeWidget()) {
        old->removeEventFilter(this);
        old->hide();
        old->deleteLater();
    }
    m_view = view;
    if (!view) return;
    m_scroll->setWidget(view);
    m_scroll->verticalScrollBar()->setValue(0);
    // The view has grown by its notice's row (and the window with it, as far as the screen lets it):
    // where it must scroll, its foot comes into sight, with the notice and the footer under it.
    connect(&view->notice(), &calendar::Notice::changed, this, [this] {
        if (m_view && m_view->notice().text() && scrolls())
            m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
    });
    // The window's edge and scroll bar take the view's light or dark scheme.
    Theme::markOwnScheme(*this);
    setPalette(view->palette());
    view->installEventFilter(this);
}

QSize PanelWindow::panelSize(int maxHeight) const
{
    const QSize viewSize =
        m_view ? QSize(PanelView::panelWidth, m_view->height()) : QSize(PanelView::panelWidth, 0);
    const int full = viewSize.height() + 2 * border;
    const int height = std::max(2 * border, std::min(full, maxHeight));
    const int bar = full > height ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    return {viewSize.width() + 2 * border + bar, height};
}

bool PanelWindow::scrolls() const
{
    return m_view && m_scroll->viewport()->height() < m_view->height();
}

bool PanelWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize && onViewResized) onViewResized();
    // The desktop turned light or dark while the panel is open.
    if (watched == m_view && event->type() == QEvent::PaletteChange && palette() != m_view->palette())
        setPalette(m_view->palette());
    return QWidget::eventFilter(watched, event);
}

void PanelWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (onHide) onHide();
}

void PanelWindow::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    const QRectF panel = QRectF(rect()).adjusted(shadow(), shadow(), -shadow(), -shadow());
    if (m_composited) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRect(panel);
        const QImage soft = SoftShadow::make(shape, QColor(0, 0, 0, 90), shadowMargin);
        p.drawImage(panel.topLeft() - QPointF(shadowMargin, shadowMargin - 3), soft);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.fillRect(panel, Theme::ground());
    // The border: the palette's line colour made a little stronger, so a white panel never melts
    // into a white window behind it.
    QColor edge = Theme::line();
    edge.setAlphaF(std::min(1.0, edge.alphaF() * 2.0 + 0.15));
    p.setPen(QPen(edge, border));
    p.drawRect(panel.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace tessel::menubar
