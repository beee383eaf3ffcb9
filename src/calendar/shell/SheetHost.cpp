#include "calendar/shell/SheetHost.h"

#include "calendar/look/Theme.h"
#include "calendar/menus/ShortcutRegistry.h"
#include "calendar/shell/EasyDismiss.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace tessel::calendar {

namespace {
// The dimmed ground below a sheet; it takes every click so nothing behind it is reached.
class SheetScrim : public QWidget
{
public:
    explicit SheetScrim(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("SheetScrim"));
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor shade = Qt::black;
        shade.setAlphaF(SheetHost::scrimOpacity);
        painter.fillRect(rect(), shade);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }
};
} // namespace

SheetHost::SheetHost(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("SheetHost"));
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    if (window) {
        window->installEventFilter(this);
        setGeometry(window->rect());
        // The keys of whatever a sheet covers rest while it shows.
        m_keys = &ShortcutRegistry::of(window);
        m_keys->addCover(this, [this](const QWidget *owner) { return covers(owner); });
        connect(this, &SheetHost::sheetsChanged, m_keys, &ShortcutRegistry::coverChanged);
    }
}

SheetHost *SheetHost::of(const QWidget *window)
{
    if (!window) return nullptr;
    const QList<SheetHost *> hosts = window->findChildren<SheetHost *>();
    for (SheetHost *host : hosts)
        if (host->window() == window && host->count() > 0) return host;
    return hosts.isEmpty() ? nullptr : hosts.first();
}

void SheetHost::present(QWidget *sheet, std::function<void()> dismiss, bool easyDismiss)
{
    if (!sheet) return;
    QPointer<QWidget> guard(sheet);
    if (!dismiss) dismiss = [this, guard] { close(guard); };
    Layer layer;
    layer.scrim = new SheetScrim(this);
    sheet->setParent(this);
    sheet->setAutoFillBackground(true);
    layer.sheet = sheet;
    layer.focusBefore = QApplication::focusWidget();
    layer.dismiss = dismiss;
    if (easyDismiss) layer.watcher = new EasyDismiss(sheet, this, dismiss);
    connect(sheet, &QObject::destroyed, this, &SheetHost::dropGone);
    // A sheet whose content grows (a problem line appears) is measured and centred again.
    sheet->installEventFilter(this);
    m_layers.append(layer);
    show();
    raise();
    relayout();
    layer.scrim->show();
    sheet->show();
    sheet->raise();
    // A sheet that gave its own field the keys as it showed (the search sheet) keeps them there.
    const QWidget *keys = sheet->window()->focusWidget();
    if (!keys || !(keys == sheet || sheet->isAncestorOf(keys))) sheet->setFocus(Qt::OtherFocusReason);
    emit sheetsChanged();
}

SheetHost::~SheetHost()
{
    if (m_keys) m_keys->removeCover(this);
    for (const Layer &layer : std::as_const(m_layers))
        if (layer.sheet) disconnect(layer.sheet, nullptr, this, nullptr);
}

void SheetHost::close(QWidget *sheet)
{
    for (int i = 0; i < m_layers.size(); ++i) {
        if (m_layers[i].sheet != sheet) continue;
        Layer layer = m_layers.takeAt(i);
        const QWidget *keys = QApplication::focusWidget();
        const bool hadKeys = layer.sheet && keys && (keys == layer.sheet || layer.sheet->isAncestorOf(keys));
        if (layer.scrim) layer.scrim->deleteLater();
        if (layer.sheet) {
            // It is no layer any more: its going, perhaps after the host's, is nothing to hear of.
            disconnect(layer.sheet, nullptr, this, nullptr);
            layer.sheet->removeEventFilter(this);
            layer.sheet->hide();
            layer.sheet->deleteLater();
        }
        if (m_layers.isEmpty()) hide();
        // The keyboard it had goes back where it was before, or to the sheet now on top; never to
        // what a sheet still covers.
        if (hadKeys) {
            QWidget *upper = top();
            QWidget *back = layer.focusBefore;
            if (back && back->isVisible() && (!upper || upper == back || upper->isAncestorOf(back)))
                back->setFocus(Qt::OtherFocusReason);
            else if (upper)
                upper->setFocus(Qt::OtherFocusReason);
        }
        emit sheetsChanged();
        return;
    }
}

bool SheetHost::dismissTop()
{
    dropGone();
    if (m_layers.isEmpty()) return false;
    const std::function<void()> dismiss = m_layers.last().dismiss;
    if (dismiss) dismiss();
    return true;
}

int SheetHost::count() const
{
    return int(
        std::count_if(m_layers.cbegin(), m_layers.cend(), [](const Layer &layer) { return layer.sheet; }));
}

QWidget *SheetHost::top() const
{
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it)
        if (it->sheet) return it->sheet;
    return nullptr;
}

bool SheetHost::holds(const QWidget *sheet) const
{
    return sheet && std::any_of(m_layers.cbegin(), m_layers.cend(),
                                [sheet](const Layer &layer) { return layer.sheet == sheet; });
}

bool SheetHost::covered(const QWidget *sheet) const
{
    const QWidget *upper = top();
    return upper && upper != sheet;
}

bool SheetHost::covers(const QWidget *widget) const
{
    const QWidget *upper = top();
    if (!upper || !widget) return false;
    return widget != upper && !upper->isAncestorOf(widget) && !widget->isAncestorOf(this);
}

QWidget *SheetHost::scrimOf(const QWidget *sheet) const
{
    for (const Layer &layer : m_layers)
        if (layer.sheet == sheet) return layer.scrim;
    return nullptr;
}

void SheetHost::dropGone()
{
    const qsizetype before = m_layers.size();
    for (int i = int(m_layers.size()) - 1; i >= 0; --i) {
        if (m_layers[i].sheet) continue;
        if (m_layers[i].scrim) m_layers[i].scrim->deleteLater();
        m_layers.removeAt(i);
    }
    if (m_layers.isEmpty()) hide();
    if (m_layers.size() != before) emit sheetsChanged();
}

bool SheetHost::eventFilter(QObject *watched, QEvent *event)
{
    // A sheet that closes itself (its own close button) leaves the host with its scrim.
    if (event->type() == QEvent::Close && watched != parentWidget()) {
        for (const Layer &layer : std::as_const(m_layers)) {
            if (layer.sheet == watched) {
                close(layer.sheet);
                break;
            }
        }
    }
    if (event->type() == QEvent::LayoutRequest && watched != parentWidget()) {
        for (const Layer &layer : std::as_const(m_layers)) {
            if (layer.sheet == watched) {
                // The sheet's own layout runs first, then it is measured.
                QMetaObject::invokeMethod(this, &SheetHost::relayout, Qt::QueuedConnection);
                break;
            }
        }
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void SheetHost::relayout()
{
    for (const Layer &layer : m_layers) {
        if (layer.scrim) layer.scrim->setGeometry(rect());
        if (!layer.sheet) continue;
        const QSize room = rect().size() - QSize(2 * margin, 2 * margin);
        QSize size = layer.sheet->sizeHint().expandedTo(layer.sheet->minimumSizeHint());
        size = size.expandedTo(layer.sheet->minimumSize());
        // Wrapped text decides the height at the width the sheet gets (a wrapped label's own hint
        // guesses a narrower width, and so more lines).
        if (layer.sheet->hasHeightForWidth()) {
            const int wanted = layer.sheet->heightForWidth(std::min(size.width(), room.width()));
            size.setHeight(
                std::max({wanted, layer.sheet->minimumSizeHint().height(), layer.sheet->minimumHeight()}));
        }
        size = size.boundedTo(room);
        layer.sheet->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
}

} // namespace tessel::calendar
