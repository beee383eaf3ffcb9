#include "menubar/selftests/SelftestRender.h"

#include "menubar/kit/Theme.h"
#include "platform/Appearance.h"
#include "platform/FileSave.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace tessel::menubar::Selftests {

bool render(const calendar::ShotView &view, const QSizeF &size, bool dark, const QString &path)
{
    const Appearance::Scope scope(dark);
    std::unique_ptr<QWidget> widget = view ? view() : nullptr;
    if (!widget) return false;
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    // A view that does not paint its own palette still reads the scheme's lightness from it.
    if (!widget->testAttribute(Qt::WA_SetPalette))
        widget->setPalette(Theme::windowPalette(dark, QApplication::palette()));
    widget->resize(size.toSize());
    widget->show();
    QEventLoop settle;
    QTimer::singleShot(settleMs, &settle, &QEventLoop::quit);
    settle.exec();
    // These runs come before the main loop, so widgets a view dropped with deleteLater while it was
    // built or shown would outlive the nested loop: drop them as the main loop would, then lay out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Layouts settle from the inside out, one posted request per level.
    for (int level = 0; level < 4; ++level) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The picture is the size asked for, whatever the view's own: a view of a fixed height (the tray
    // panel follows its content) hangs from the top, cut at the bottom edge or over the scheme's
    // ground below it.
    const QSize frame = size.toSize();
    QPixmap pixmap = widget->grab();
    if (!pixmap.isNull() && widget->size() != frame) {
        QPixmap framed(frame * pixmap.devicePixelRatio());
        framed.setDevicePixelRatio(pixmap.devicePixelRatio());
        framed.fill(widget->palette().color(QPalette::Window));
        QPainter painter(&framed);
        painter.drawPixmap(QPoint(0, 0), pixmap);
        painter.end();
        pixmap = framed;
    }
    widget.reset();
    if (pixmap.isNull()) return false;

    // The folder is the caller's to make: a path into none writes nothing.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) return false;
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImageWriter writer(&png, "png");
    if (!writer.write(pixmap.toImage())) return false;
    return FileSave::replace(path, png.data()).ok();
}

} // namespace tessel::menubar::Selftests
