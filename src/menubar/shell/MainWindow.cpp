#include "menubar/shell/MainWindow.h"

#include "menubar/kit/Theme.h"
#include "menubar/shell/MainView.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

namespace tessel::menubar {

namespace {
constexpr int mainWindowVisibleEdge = 40;
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TesselCalendarMain"));
    setWindowTitle(QStringLiteral("Tessel Calendar"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_view = new MainView(this);
    setCentralWidget(m_view);
    resize(defaultWidth, defaultHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (const auto saved = savedFrame()) setGeometry(*saved);
    fitToScreen();
    m_placed = true;
    connect(&Appearance::shared(), &Appearance::changed, this, &MainWindow::tintMenuBar);
}

void MainWindow::tintMenuBar()
{
    QMenuBar *bar = qobject_cast<QMenuBar *>(menuWidget());
    if (!bar) return;
    QPalette palette = bar->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, Theme::ground());
        palette.setColor(group, QPalette::Button, Theme::ground());
        palette.setColor(group, QPalette::Base, Theme::card());
        palette.setColor(group, QPalette::WindowText, Theme::ink());
        palette.setColor(group, QPalette::ButtonText, Theme::ink());
        palette.setColor(group, QPalette::Text, Theme::ink());
        palette.setColor(group, QPalette::Highlight, Theme::accent());
        palette.setColor(group, QPalette::HighlightedText, Theme::onAccent());
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Theme::muted());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, Theme::muted());
    palette.setColor(QPalette::Disabled, QPalette::Text, Theme::muted());
    bar->setPalette(palette);
    // Menus are windows of their own, which a palette does not reach by itself.
    for (QMenu *menu : bar->findChildren<QMenu *>())
        menu->setPalette(palette);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    tintMenuBar();
    fitToScreen();
}

void MainWindow::fitToScreen()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    if (screens.isEmpty()) return;
    // The frame the window manager draws counts too, once the window shows.
    const QRect inner = geometry();
    const QRect outer = isVisible() ? frameGeometry() : inner;
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QRect frame = fitted(inner.marginsAdded(decoration), screens);
    // The screen the frame lands on; the window may not outgrow it, whatever its view would like.
    QSize room = frame.size();
    for (const QRect &screen : std::as_const(screens)) {
        if (!screen.contains(frame.center())) continue;
        room = screen.size();
        break;
    }
    room -= QSize(decoration.left() + decoration.right(), decoration.top() + decoration.bottom());
    if (const QWidget *bar = menuWidget()) room.rheight() -= bar->sizeHint().height();
    m_view->setMinimumSize(QSize(MainView::minimumWidth, MainView::minimumHeight).boundedTo(room));
    const QRect placed = frame.marginsRemoved(decoration);
    if (placed != inner) setGeometry(placed);
}

bool MainWindow::onScreens(const QRect &frame, const QList<QRect> &screens)
{
    for (const QRect &screen : screens) {
        const QRect shared = screen.intersected(frame);
        if (shared.width() >= mainWindowVisibleEdge && shared.height() >= mainWindowVisibleEdge) return true;
    }
    return false;
}

QRect MainWindow::fitted(const QRect &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty()) return frame;
    QRect area = screens.first();
    qint64 best = -1;
    for (const QRect &screen : screens) {
        const QRect shared = screen.intersected(frame);
        const qint64 overlap = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        if (overlap > best) {
            best = overlap;
            area = screen;
        }
    }
    QRect out(frame.topLeft(), frame.size().boundedTo(area.size()));
    out.moveLeft(std::clamp(out.left(), area.left(), area.right() + 1 - out.width()));
    out.moveTop(std::clamp(out.top(), area.top(), area.bottom() + 1 - out.height()));
    return out;
}

std::optional<QRect> MainWindow::savedFrame()
{
    const auto stored = Defaults::standard().dictionaryValue(QString::fromLatin1(frameKey));
    if (!stored) return std::nullopt;
    const QRect frame(stored->value(QStringLiteral("x")).toInt(), stored->value(QStringLiteral("y")).toInt(),
                      stored->value(QStringLiteral("width")).toInt(),
                      stored->value(QStringLiteral("height")).toInt());
    if (frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    if (!onScreens(frame, screens)) return std::nullopt;
    return frame;
}

void MainWindow::saveFrame() const
{
    if (!m_placed) return;
    const QRect frame = geometry();
    const QVariantMap value{{QStringLiteral("x"), frame.x()},
                            {QStringLiteral("y"), frame.y()},
                            {QStringLiteral("width"), frame.width()},
                            {QStringLiteral("height"), frame.height()}};
    Defaults &defaults = Defaults::standard();
    if (defaults.dictionaryValue(QString::fromLatin1(frameKey)) != value)
        defaults.setValue(QString::fromLatin1(frameKey), value);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveFrame();
    // Hidden, not deleted: the same window comes back.
    hide();
    event->ignore();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (isVisible() && !isMinimized() && !isMaximized()) saveFrame();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible() && !isMinimized() && !isMaximized()) saveFrame();
}

} // namespace tessel::menubar
