#include "kits/update/RKUpdateInk.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QRegularExpression>
#include <QWidget>

namespace tessel::RKUpdateInk {

QColor secondary(const QPalette &palette)
{
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    ink.setAlphaF(dark ? 0.68F : 0.66F);
    return ink;
}

void applySecondary(QWidget *label)
{
    QPalette palette = label->palette();
    // The window colour of the parent decides, so a label follows its window between light and dark.
    const QPalette &source = label->parentWidget() ? label->parentWidget()->palette() : palette;
    const QColor ink = secondary(source);
    if (palette.color(QPalette::WindowText) == ink) return;
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::ButtonText, ink);
    label->setPalette(palette);
}

void applyLink(QWidget *label)
{
    const QPalette &source = label->parentWidget() ? label->parentWidget()->palette() : label->palette();
    const bool dark = source.color(QPalette::Window).lightness() < 128;
    const QColor link = dark ? QColor(0x6C, 0xB4, 0xFF) : QGuiApplication::palette().color(QPalette::Link);
    QPalette palette = label->palette();
    if (palette.color(QPalette::Link) != link) {
        palette.setColor(QPalette::Link, link);
        label->setPalette(palette);
    }
    // A rich text label keeps the link colour it was laid out with: the colour goes into the anchor.
    auto *text = qobject_cast<QLabel *>(label);
    if (!text) return;
    static const QRegularExpression anchor(QStringLiteral("<a (style=\"color:#[0-9a-f]{6}\" )?href="));
    QString html = text->text();
    html.replace(anchor, QStringLiteral("<a style=\"color:%1\" href=").arg(link.name()));
    if (html != text->text()) text->setText(html);
}

} // namespace tessel::RKUpdateInk
