/*
 * Turns a notice's state into a wrapped, painted strip and sends clicks and keys back as an undo.
 * A changed notice, a host resize or show, a change of sheets and a new lift all lead to
 * relayout(), which works out the lines and rectangles afresh. Painting and hit testing only read
 * those results, and an empty undo rectangle is what marks a toast without Undo.
 */
#include "calendar/shell/NoticeToast.h"

#include "calendar/look/TextLines.h"
#include "calendar/look/Theme.h"
#include "calendar/shell/Notice.h"
#include "calendar/shell/SheetHost.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessel::calendar {

namespace {
QFont noticeTextFont()
{
    return Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
}
QFont noticeUndoFont()
{
    return Theme::font(Theme::TextStyle::subheadline, QFont::Bold);
}

} // namespace

NoticeToast::NoticeToast(Notice &notice, QWidget *host) : QWidget(host), m_notice(notice), m_host(host)
{
    setObjectName(QStringLiteral("NoticeToast"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    // No layout places the toast, so it watches its host's events to keep its width and bottom
    // position right.
    if (host) host->installEventFilter(this);
    connect(&m_notice, &Notice::changed, this, &NoticeToast::relayout);
    relayout();
}

bool NoticeToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) relayout();
    return QWidget::eventFilter(watched, event);
}

// Looks up the sheet host on each call, because the window may gain one after this toast is made.
// The signal connection moves only when the answer differs; connecting each time would run
// relayout() several times for one change. A covered toast gives way only if the top sheet holds
// another toast of the very same notice, as otherwise the sentence would show nowhere.
bool NoticeToast::drawnAbove()
{
    SheetHost *sheets = SheetHost::of(window());
    if (sheets != m_sheets) {
        if (m_sheets) disconnect(m_sheets, nullptr, this, nullptr);
        m_sheets = sheets;
        // A sheet that comes or goes over this toast hands the notice over.
        if (sheets) connect(sheets, &SheetHost::sheetsChanged, this, &NoticeToast::relayout);
    }
    if (!sheets || !sheets->covers(this)) return false;
    const QList<NoticeToast *> toasts = sheets->top()->findChildren<NoticeToast *>();
    return std::any_of(toasts.cbegin(), toasts.cend(), [this](const NoticeToast *toast) {
        return toast != this && &toast->m_notice == &m_notice;
    });
}

void NoticeToast::relayout()
{
    const std::optional<QString> text = m_notice.text();
    if (!text || !m_host || drawnAbove()) {
        // Emptying both also makes paintEvent() draw nothing and stops a press or key from
        // reaching Undo.
        m_lines.clear();
        m_undoRect = {};
        hide();
        return;
    }
    const bool undo = m_notice.hasUndo();
    const int width = qMax(0, m_host->width() - 2 * sideMargin);
    const QFontMetrics undoMetrics(noticeUndoFont());
    const int undoWidth = undo ? qMax(undoMinWidth, undoMetrics.horizontalAdvance(tr(undoTitle)) + 16) : 0;
    // For a host 400 wide the toast is 360. With Undo at its least width of 60, the text gets 360
    // - 36 - 72 = 252, so it ends at 270 and the button starts 12 further on, at 282.
    const int textWidth = width - 2 * padX - (undo ? spacing + undoWidth : 0);
    m_lines = TextLines::wrap(*text, noticeTextFont(), textWidth, maxLines);
    const QFontMetrics metrics(noticeTextFont());
    const int textHeight = int(m_lines.size()) * metrics.lineSpacing();
    const int padY = undo ? padYUndo : padYPlain;
    const int rowHeight = qMax(textHeight, undo ? undoMinHeight : 0);
    const int height = rowHeight + 2 * padY;
    m_textRect = QRect(padX, padY + (rowHeight - textHeight) / 2, qMax(0, textWidth), textHeight);
    m_undoRect = undo ? QRect(width - padX - undoWidth, padY + (rowHeight - undoMinHeight) / 2, undoWidth,
                              undoMinHeight)
                      : QRect();
    setGeometry(sideMargin, m_host->height() - bottomMargin - m_lift - height, width, height);
    setAccessibleName(*text);
    setToolTip(undo ? tr(undoHint) : QString());
    show();
    // Siblings made after the toast would otherwise lie over it, so it goes to the front on each
    // layout.
    raise();
    update();
}

void NoticeToast::setLift(int lift)
{
    if (m_lift == lift) return;
    m_lift = lift;
    relayout();
}

void NoticeToast::paintEvent(QPaintEvent *)
{
    if (m_lines.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool undo = !m_undoRect.isEmpty();
    // Capped at half the height so that the corners never overlap: a toast 56 high with Undo gets
    // 28, not 40.
    const qreal radius = qMin<qreal>(undo ? radiusUndo : radiusPlain, height() / 2.0);
    QPainterPath ground;
    ground.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(ground, Theme::ink().resolve(palette()));
    const QColor onAccent = Theme::onAccent().resolve(palette());
    painter.setPen(onAccent);
    painter.setFont(noticeTextFont());
    const QFontMetrics metrics(noticeTextFont());
    // drawText() with a point takes the baseline, so the first line starts one ascent below the
    // top of the text.
    int y = m_textRect.top() + metrics.ascent();
    for (const QString &line : m_lines) {
        painter.drawText(m_textRect.left(), y, line);
        y += metrics.lineSpacing();
    }
    if (undo) {
        painter.setFont(noticeUndoFont());
        painter.drawText(m_undoRect, Qt::AlignCenter, tr(undoTitle));
    }
}

void NoticeToast::mousePressEvent(QMouseEvent *event)
{
    m_pressedUndo = event->button() == Qt::LeftButton && m_undoRect.contains(event->position().toPoint());
    event->accept();
}

void NoticeToast::mouseReleaseEvent(QMouseEvent *event)
{
    // Undo needs both press and release inside its frame, so dragging off the button cancels it.
    const bool hit = m_pressedUndo && m_undoRect.contains(event->position().toPoint());
    // Cleared before runUndo(), whose signal lays this toast out again within the call.
    m_pressedUndo = false;
    event->accept();
    if (hit) m_notice.runUndo();
}

void NoticeToast::keyPressEvent(QKeyEvent *event)
{
    if (!m_undoRect.isEmpty() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
        m_notice.runUndo();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tessel::calendar
