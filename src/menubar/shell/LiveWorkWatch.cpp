#include "menubar/shell/LiveWorkWatch.h"

#include "calendar/shell/SheetHost.h"
#include "kits/update/RKUpdateCardPanel.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <atomic>

namespace tessel::menubar {

namespace {

std::atomic<int> &liveWorkCount()
{
    static std::atomic<int> count{0};
    return count;
}

QList<calendar::SheetHost *> sheetHostsOf(const QWidget *window)
{
    return window->findChildren<calendar::SheetHost *>();
}

} // namespace

LiveWorkWatch::LiveWorkWatch() = default;

LiveWorkWatch &LiveWorkWatch::shared()
{
    static LiveWorkWatch *watch = [] {
        auto *made = new LiveWorkWatch;
        made->setParent(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    return *watch;
}

int LiveWorkWatch::openCount()
{
    return liveWorkCount().load();
}

void LiveWorkWatch::recount()
{
    int open = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // The update's own ready card is no work of the person's: left open, it must not hold the
        // install it offers.
        if (window->isVisible() && window->windowModality() != Qt::NonModal &&
            !qobject_cast<RKUpdateCardPanel *>(window))
            ++open;
        // A sheet holds what someone typed even while its window is hidden.
        for (const calendar::SheetHost *host : sheetHostsOf(window))
            open += host->count();
    }
    liveWorkCount() = open;
}

void LiveWorkWatch::endSheets()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        for (calendar::SheetHost *host : sheetHostsOf(window)) {
            // A dismiss action that keeps its sheet open (it asks first) ends the loop for this host.
            for (int before = host->count(); before > 0 && host->dismissTop(); before = host->count())
                if (host->count() >= before) break;
        }
    recount();
}

bool LiveWorkWatch::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::ChildRemoved) return false;
    if (!watched->isWidgetType()) return false;
    const auto *widget = static_cast<QWidget *>(watched);
    const bool window = widget->isWindow() && type != QEvent::ChildRemoved;
    const bool sheets = qobject_cast<const calendar::SheetHost *>(widget) ||
                        qobject_cast<const calendar::SheetHost *>(widget->parentWidget());
    if (window || sheets) recountLater();
    return false;
}

void LiveWorkWatch::recountLater()
{
    if (m_pending) return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending = false;
            recount();
        },
        Qt::QueuedConnection);
}

} // namespace tessel::menubar
