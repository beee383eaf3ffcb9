#include "kits/feedback/FeedbackComposerWindow.h"

#include "kits/feedback/FeedbackExternalHost.h"
#include "kits/feedback/FeedbackView.h"
#include "platform/Activation.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace tessel {

namespace {
std::unique_ptr<FeedbackComposerWindow> &composerWindowCurrent()
{
    static std::unique_ptr<FeedbackComposerWindow> current;
    return current;
}
} // namespace

void FeedbackComposerWindow::present(FeedbackIntent intent, const std::optional<QByteArray> &screenshot)
{
    auto &current = composerWindowCurrent();
    if (isOpen()) {
        current->m_window->show();
        current->m_window->raise();
        Activation::shared().activateWindow(current->m_window);
        return;
    }
    current.reset(new FeedbackComposerWindow);
    current->open(intent, screenshot);
}

bool FeedbackComposerWindow::isOpen()
{
    const auto &current = composerWindowCurrent();
    // A closed window waits for its deletion hidden; it no longer counts.
    return current && current->m_window && current->m_window->isVisible();
}

bool FeedbackComposerWindow::owns(const QWidget *window)
{
    return window && isOpen() && composerWindowCurrent()->m_window == window;
}

QWidget *FeedbackComposerWindow::openWindow()
{
    return isOpen() ? composerWindowCurrent()->m_window.data() : nullptr;
}

FeedbackView *FeedbackComposerWindow::openView()
{
    return isOpen() ? composerWindowCurrent()->m_view.data() : nullptr;
}

void FeedbackComposerWindow::open(FeedbackIntent intent, const std::optional<QByteArray> &screenshot)
{
    auto *window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QString::fromLatin1(title));
    window->setObjectName(QStringLiteral("FeedbackComposerWindow"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The close action holds the window weakly and does nothing once it is gone.
    const QPointer<QWidget> weak(window);
    m_view = new FeedbackView(
        intent, screenshot,
        [weak] {
            if (weak) weak->close();
        },
        window);
    layout->addWidget(m_view);
    m_window = window;
    window->installEventFilter(this);

    QScreen *screen = QGuiApplication::primaryScreen();
    if (QWidget *active = QApplication::activeWindow(); active && active->screen()) screen = active->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QSize size = fittedSize(available);
    m_view->setMinimumSize(std::min(size.width(), int(FeedbackView::idealWidth)),
                           std::min(size.height(), int(FeedbackView::minimumHeight)));
    window->setFixedSize(size);
    if (screen) {
        QRect frame(QPoint(), size);
        frame.moveCenter(available.center());
        // The title bar stays below the free area's top edge.
        frame.moveTop(std::max(frame.top(), available.top() + titleBarAllowance / 2));
        window->move(frame.topLeft());
    }
    window->show();
    window->raise();
    Activation::shared().activateWindow(window);
}

bool FeedbackComposerWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && m_view && event->type() == QEvent::KeyPress) {
        // Escape that reaches the window itself (nothing inside took it) closes as the close button does.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            m_view->closeComposer();
            return true;
        }
    }
    if (watched == m_window && event->type() == QEvent::Close) {
        // Runs after the window's own handling: only a close that goes ahead ends the composer.
        QMetaObject::invokeMethod(
            this,
            [this, window = QPointer<QWidget>(m_window)] {
                if (!window || !window->isVisible()) windowWillClose();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void FeedbackComposerWindow::windowWillClose()
{
    auto &current = composerWindowCurrent();
    if (current.get() != this) return;
    m_window.clear();
    // Released on a later turn: this object may still be on the stack of its own event filter.
    current.release()->deleteLater();
    // In host mode the person goes back to the program they came from.
    if (FeedbackExternalHost::isHosting()) FeedbackExternalHost::returnToOwner();
}

QSize FeedbackComposerWindow::fittedSize(const QRect &available)
{
    QSize size(FeedbackView::idealWidth, FeedbackView::idealHeight);
    if (!available.isValid()) return size;
    size.setWidth(std::min(size.width(), available.width()));
    size.setHeight(std::min(size.height(), available.height() - titleBarAllowance));
    return size.expandedTo(QSize(1, 1));
}

} // namespace tessel
