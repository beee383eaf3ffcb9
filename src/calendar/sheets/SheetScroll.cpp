#include "calendar/sheets/SheetScroll.h"

#include "calendar/sheets/SheetLook.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QTimer>

namespace tessel::calendar {

namespace {
constexpr int sheetScrollLeast = 160;
// Room kept below a revealed line, so it does not stand flush against the sheet's edge.
constexpr int sheetRevealMargin = 12;
} // namespace

SheetScroll::SheetScroll(QWidget *parent) : QScrollArea(parent), m_page(new QWidget(this))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through the page's controls, never to the scroll area itself.
    setFocusPolicy(Qt::NoFocus);
    SheetLook::ground(viewport());
    SheetLook::ground(m_page);
    setWidget(m_page);
}

void SheetScroll::reveal(QWidget *widget)
{
    if (!widget) return;
    // The line was shown a moment ago: its page takes its new height in the next turn of the loop.
    const QPointer<QWidget> target(widget);
    QTimer::singleShot(0, widget, [target] {
        if (!target || !target->isVisible()) return;
        for (QWidget *up = target->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<SheetScroll *>(up)) {
                scroll->ensureWidgetVisible(target, 0, sheetRevealMargin);
                return;
            }
        }
    });
}

bool SheetScroll::eventFilter(QObject *watched, QEvent *event)
{
    const bool handled = QScrollArea::eventFilter(watched, event);
    // The page's content changed its size: the sheet around it measures itself again.
    if (watched == m_page && event->type() == QEvent::LayoutRequest) updateGeometry();
    return handled;
}

QSize SheetScroll::sizeHint() const
{
    return m_page->sizeHint();
}

QSize SheetScroll::minimumSizeHint() const
{
    return {m_page->minimumSizeHint().width(), std::min(sheetScrollLeast, m_page->sizeHint().height())};
}

int SheetScroll::heightForWidth(int width) const
{
    const QLayout *layout = m_page->layout();
    if (layout && layout->hasHeightForWidth()) return std::max(layout->totalHeightForWidth(width), 0);
    return m_page->sizeHint().height();
}

} // namespace tessel::calendar
