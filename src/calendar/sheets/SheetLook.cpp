/*
 * Resolves theme roles to colours and does the painting that the sheet widgets have in common. The
 * drawing functions work on a painter the caller has already opened. Backgrounds work differently:
 * ground leaves an event filter on the widget, which rewrites its window colour whenever the
 * palette changes.
 */
#include "calendar/sheets/SheetLook.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include <cmath>

namespace tessel::calendar::SheetLook {

namespace {
QString sheetSymbolPath(const QString &name)
{
    return QStringLiteral(":/icons/sheets/") + name + QStringLiteral(".svg");
}

// Keeps a widget's window colour on its role through palette changes of the window around it.
class SheetGround : public QObject
{
public:
    // The widget is the parent of this filter, so both go together and m_widget stays valid for as
    // long as events arrive.
    SheetGround(QWidget *widget, const DynamicColor &role) : QObject(widget), m_widget(widget), m_role(role)
    {
        widget->setAutoFillBackground(true);
        widget->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::PaletteChange) apply();
        // The event is only observed; the widget still handles its own palette change.
        return false;
    }

private:
    void apply()
    {
        // The parent's palette tells light from dark; the widget's own window colour is ours.
        const QPalette around =
            m_widget->parentWidget() ? m_widget->parentWidget()->palette() : QGuiApplication::palette();
        const QColor wanted = m_role.resolve(around);
        // Setting the palette triggers this filter again, so an unchanged colour must end here.
        if (m_widget->palette().color(QPalette::Window) == wanted) return;
        QPalette p = m_widget->palette();
        p.setColor(QPalette::Window, wanted);
        m_widget->setPalette(p);
    }

    QWidget *m_widget;
    DynamicColor m_role;
};
} // namespace

QColor color(const DynamicColor &role, const QWidget *widget)
{
    return widget ? role.resolve(widget->palette()) : role.resolve();
}

QFont system(qreal pixels, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Rounds to whole pixels and never goes below 1, since Qt rejects a pixel size of 0 or less:
    // 12.6 becomes 13, 0.3 becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

QFont style(Theme::TextStyle textStyle, QFont::Weight weight)
{
    return Theme::font(textStyle, weight);
}

QFont title3()
{
    return system(16);
}

bool hasSymbol(const QString &name)
{
    return QFile::exists(sheetSymbolPath(name));
}

void drawSymbol(QPainter &painter, const QString &name, const QRectF &box, qreal size, const QColor &tint)
{
    QSvgRenderer renderer(sheetSymbolPath(name));
    // A missing or unreadable symbol draws nothing.
    if (!renderer.isValid()) return;
    const qreal ratio = painter.device() ? std::max<qreal>(1, painter.device()->devicePixelRatioF()) : 1.0;
    // Renders at device resolution to stay sharp on scaled screens, rounding up: size 15 at ratio
    // 1.25 is 18.75, so the image is 19 pixels square.
    const int pixels = std::max(1, int(std::ceil(size * ratio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, pixels, pixels));
        // SourceIn keeps the alpha of the drawn shape and replaces its colour, so the fill tints
        // only the symbol, soft edges included.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, pixels, pixels), tint);
    }
    image.setDevicePixelRatio(ratio);
    painter.drawImage(QRectF(box.center().x() - size / 2, box.center().y() - size / 2, size, size), image);
}

void paintCard(QPainter &painter, const QRectF &box, const QWidget *widget, qreal radius,
               const DynamicColor &fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(Theme::line(), widget), 1));
    painter.setBrush(color(fill, widget));
    // Half a pixel in on each side puts the 1-pixel border on whole pixels and inside the box,
    // where it is neither blurred nor clipped.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

void drawFocusRing(QPainter &painter, const QRectF &box, qreal radius, const QWidget *widget)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(Theme::accent(), widget), 2));
    painter.setBrush(Qt::NoBrush);
    // A 2-pixel pen reaches 1 pixel to either side of its path, so an inset of 1 keeps the ring
    // within the box.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

void ground(QWidget *widget, const DynamicColor &role)
{
    // Owned by the widget, so nothing is kept here. Call it once per widget: each call adds a
    // filter that insists on its own role.
    new SheetGround(widget, role);
}

} // namespace tessel::calendar::SheetLook
