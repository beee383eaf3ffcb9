/*
 * Paints a square picture that is looked up and rendered anew at each paint, so a changed path or
 * screen scale shows the next time the widget draws.
 */
#include "menubar/kit/Mark.h"

#include "menubar/kit/Theme.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPainter>

namespace tessel::menubar {

namespace {
QString &markImagePath()
{
    static QString path = QStringLiteral(":/icons/TesselMark.svg");
    return path;
}
} // namespace

Mark::Mark(qreal size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(QSize(qRound(size), qRound(size)));
}

void Mark::setImagePathForTesting(const QString &path)
{
    markImagePath() = path;
}

QSize Mark::sizeHint() const
{
    return {qRound(m_size), qRound(m_size)};
}

QImage Mark::image(int pixels)
{
    QIcon icon = QFile::exists(markImagePath()) ? QIcon(markImagePath()) : QApplication::windowIcon();
    if (icon.isNull()) return {};
    // An icon may return a pixmap smaller than asked for, so the image is scaled to exactly
    // `pixels` on both sides.
    return icon.pixmap(QSize(pixels, pixels))
        .toImage()
        .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void Mark::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    const qreal ratio = devicePixelRatioF();
    // Rendered in device pixels to stay sharp: a size of 24 at a ratio of 2 gives a 48-pixel
    // image, drawn into 24 logical pixels.
    const QImage picture = image(qRound(m_size * ratio));
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    painter.drawImage(square, picture);
}

} // namespace tessel::menubar
