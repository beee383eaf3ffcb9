/*
 * Supplies the fonts, colours, symbols and focus ring that the invitation views paint with, and
 * keeps widget colours in step with the appearance. Widgets that look up colours while painting
 * need only `followAppearance`, which repaints them. Widgets coloured through their palette use
 * `tint` or `ground`, which install a rule that runs at once and again on appearance, parent or
 * palette changes.
 */
#include "calendar/invites/InvitePaint.h"

#include "calendar/look/Theme.h"
#include "platform/Appearance.h"
#include "platform/SvgImage.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>
#include <functional>

namespace tessel::calendar::InvitePaint {

namespace {

// Runs `apply` again when the widget moves to another parent or its window's palette changes, so a
// colour follows the scheme of the window the widget sits in.
class InvitePaintFollow : public QObject
{
public:
    InvitePaintFollow(std::function<void()> apply, QObject *parent)
        : QObject(parent), m_apply(std::move(apply))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // `m_apply` may set the palette, which sends another PaletteChange here; the rule must
        // therefore do nothing once its colours are in place, or this would recurse without end.
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange) m_apply();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_apply;
};

// Makes `apply` the one colour rule of `widget` under `name`: a second call replaces the first (two
// rules on one widget would set its palette back and forth for ever), and runs it now.
void invitePaintFollow(QWidget *widget, const QString &name, const std::function<void()> &apply)
{
    // Deleting the old follower also removes its event filter and its connection, since it is the
    // connection's context object. The first call finds none, and deleting null does nothing.
    delete widget->findChild<QObject *>(name, Qt::FindDirectChildrenOnly);
    // As a child of the widget the follower goes away with it, along with the bare widget pointer
    // held in `apply`.
    auto *follow = new InvitePaintFollow(apply, widget);
    follow->setObjectName(name);
    QObject::connect(&Appearance::shared(), &Appearance::changed, follow, apply);
    widget->installEventFilter(follow);
    apply();
}

QString invitePaintSymbolPath(const QString &name)
{
    return QStringLiteral(":/icons/invites/") + name + QStringLiteral(".svg");
}
} // namespace

QFont font(Style style, QFont::Weight weight)
{
    // Starting from the application's font keeps its family; only size and weight are replaced.
    // Sizes are in pixels, which callers that scale `pixelSize` depend on.
    QFont result = QGuiApplication::font();
    switch (style) {
    case Style::body:
        result.setPixelSize(14);
        break;
    case Style::subheadline:
        result.setPixelSize(12);
        break;
    case Style::footnote:
        result.setPixelSize(11);
        break;
    case Style::caption:
        result.setPixelSize(11);
        break;
    }
    result.setWeight(weight);
    return result;
}

QFont display(qreal size)
{
    QFont result = Theme::display(12);
    // Replaces the 12 passed above, so only the other traits of the theme's font remain.
    result.setPixelSize(int(std::lround(size)));
    return result;
}

QFont tracked()
{
    QFont result = QGuiApplication::font();
    result.setPixelSize(12);
    result.setWeight(QFont::DemiBold);
    result.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    return result;
}

QColor color(const DynamicColor &role)
{
    return role.resolve();
}

QString css(const DynamicColor &role)
{
    const QColor c = role.resolve();
    // Red, green and blue are 0 to 255 but alpha is a fraction: an opaque colour ends in ",1)".
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

bool hasSymbol(const QString &name)
{
    return QFile::exists(invitePaintSymbolPath(name));
}

void drawSymbol(QPainter &painter, const QString &name, const QRectF &box, qreal size, const QColor &tint)
{
    QImage image = SvgImage::render(painter, invitePaintSymbolPath(name), size);
    if (image.isNull()) return;
    // The new image below starts with a ratio of 1, so the rendered one's is saved to be put back.
    const qreal dpr = image.devicePixelRatio();
    // Black is the symbol and white its cut-outs: ink becomes the tint, white becomes see-through.
    QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor ink = tint.toRgb();
    for (int y = 0; y < image.height(); ++y) {
        // The casts need 32-bit pixels, and the colour values are read as premultiplied.
        const auto *from = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Without undoing the premultiplication, a half-transparent white edge would read as
            // grey and be partly inked.
            const QColor source = QColor::fromRgba(qUnpremultiply(from[x]));
            // Opaque black gives 1 and white 0, whatever its alpha; a mid grey gives about half,
            // which keeps edges smooth. The tint's own alpha scales the result.
            const double coverage = source.alphaF() * (1.0 - source.lightnessF()) * ink.alphaF();
            to[x] = qPremultiply(qRgba(ink.red(), ink.green(), ink.blue(), int(std::lround(coverage * 255))));
        }
    }
    image = tinted;
    image.setDevicePixelRatio(dpr);
    painter.drawImage(QRectF(box.center().x() - size / 2, box.center().y() - size / 2, size, size), image);
}

void drawFocusRing(QPainter &painter, const QRectF &box, qreal radius)
{
    // Pen, brush and render hint are put back, so the caller can go on painting with its own.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(Theme::accent()), 2));
    painter.setBrush(Qt::NoBrush);
    // One pixel inwards keeps the 2-pixel pen inside the box.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

void tint(QWidget *label, const DynamicColor &role)
{
    // A label inside a button would take the button's text role otherwise.
    if (qobject_cast<QLabel *>(label)) label->setForegroundRole(QPalette::WindowText);
    // `role` is captured by copy because the rule runs again long after the caller's reference may
    // be gone.
    auto apply = [label, role] {
        const QColor colour = role.resolve(label);
        const QPalette now = label->palette();
        // This early return ends the chain of palette events. The attribute is checked too, since
        // matching colours may merely be inherited and would change with the parent.
        if (label->testAttribute(Qt::WA_SetPalette) && now.color(QPalette::WindowText) == colour &&
            now.color(QPalette::Text) == colour && now.color(QPalette::ButtonText) == colour)
            return;
        // Only the text roles are the label's own; the rest keeps following its window.
        QPalette p;
        p.setColor(QPalette::WindowText, colour);
        p.setColor(QPalette::Text, colour);
        p.setColor(QPalette::ButtonText, colour);
        label->setPalette(p);
    };
    invitePaintFollow(label, QStringLiteral("invitePaint.tint"), apply);
}

void ground(QWidget *widget)
{
    auto apply = [widget] {
        // The scheme is taken from the parent, as this rule sets the widget's own window colour.
        // After a move the rule runs again and asks the new parent.
        const QColor colour = Theme::ground().resolve(Appearance::shared().isDarkFor(widget->parentWidget()));
        const QPalette now = widget->palette();
        if (widget->testAttribute(Qt::WA_SetPalette) && now.color(QPalette::Window) == colour &&
            now.color(QPalette::Base) == colour)
            return;
        QPalette p;
        p.setColor(QPalette::Window, colour);
        p.setColor(QPalette::Base, colour);
        widget->setPalette(p);
    };
    invitePaintFollow(widget, QStringLiteral("invitePaint.ground"), apply);
}

void followAppearance(QWidget *widget)
{
    // The widget is the connection's context, so the connection ends when the widget is destroyed.
    QObject::connect(&Appearance::shared(), &Appearance::changed, widget, [widget] { widget->update(); });
}

} // namespace tessel::calendar::InvitePaint
