#include "menubar/shell/MainWindow.h"

#include "menubar/shell/MainView.h"
#include "platform/Defaults.h"

#include <QCloseEvent>
#include <QGuiApplication>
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
    m_placed = true;
}

bool MainWindow::onScreens(const QRect &frame, const QList<QRect> &screens)
{
    for (const QRect &screen : screens) {
        const QRect shared = screen.intersected(frame);
        if (shared.width() >= mainWindowVisibleEdge && shared.height() >= mainWindowVisibleEdge) return true;
    }
    return false;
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
