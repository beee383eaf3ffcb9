#include "kits/update/RKUpdateInk.h"

#include <QPalette>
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

} // namespace tessel::RKUpdateInk
