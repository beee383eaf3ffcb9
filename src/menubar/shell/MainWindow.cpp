#include "menubar/shell/MainWindow.h"

#include "calendar/look/TesselTheme.h"
#include "calendar/shell/TesselCalendarPrefs.h"
#include "menubar/kit/Theme.h"
#include "menubar/shell/MainView.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "platform/SavedFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

namespace tessel::menubar {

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
    // The calendar window may keep a light or dark of its own, and a theme: the menu bar wears them too.
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        if (key == QLatin1String(calendar::TesselCalendarPrefs::appearance) ||
            key == QLatin1String(calendar::TesselTheme::key))
            tintMenuBar();
    });
}

void MainWindow::tintMenuBar()
{
    QMenuBar *bar = qobject_cast<QMenuBar *>(menuWidget());
    if (!bar) return;
    const QString choice = Defaults::standard().stringOr(
        QLatin1String(calendar::TesselCalendarPrefs::appearance), QStringLiteral("system"));
    const Theme::Scheme scheme(Appearance::shared().isDark(choice));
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
    // A window that fills the screen is framed without being moved: its first exposure tells.
    if (!m_watchingExposes && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_watchingExposes = true;
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose) refitWhenFramed();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::fitToScreen()
{
    const QList<QRect> screens = SavedFrame::screenAreas();
    if (screens.isEmpty()) return;
    // The frame the window manager draws counts too, once the window shows.
    const QRect inner = geometry();
    const QRect outer = isVisible() ? frameGeometry() : inner;
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
    m_fittedDecoration = decoration;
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
    // The window's own minimum follows the view's only when its layout runs, which is later: until
    // then a smaller geometry would be held at the old minimum (the frame running off the screen).
    if (layout()) layout()->activate();
    const QRect placed = frame.marginsRemoved(decoration);
    if (placed != inner) setGeometry(placed);
}

bool MainWindow::onScreens(const QRect &frame, const QList<QRect> &screens)
{
    return SavedFrame::onScreens(frame, screens);
}

QRect MainWindow::fitted(const QRect &frame, const QList<QRect> &screens)
{
    return SavedFrame::fitted(frame, screens);
}

std::optional<QRect> MainWindow::savedFrame()
{
    return SavedFrame::load(QString::fromLatin1(frameKey));
}

void MainWindow::saveFrame() const
{
    if (m_placed) SavedFrame::save(QString::fromLatin1(frameKey), geometry());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveFrame();
    // Hidden, not deleted: the same window comes back.
    hide();
    event->ignore();
}

void MainWindow::refitWhenFramed()
{
    if (!isVisible() || isMinimized() || isMaximized() || isFullScreen()) return;
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(),
                              outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (decoration != m_fittedDecoration) fitToScreen();
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    refitWhenFramed();
    if (isVisible() && !isMinimized() && !isMaximized()) saveFrame();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    refitWhenFramed();
    if (isVisible() && !isMinimized() && !isMaximized()) saveFrame();
}

} // namespace tessel::menubar
