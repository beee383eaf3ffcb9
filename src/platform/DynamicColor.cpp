#include "platform/DynamicColor.h"

#include "platform/Appearance.h"
#include "platform/Platform.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace tessel {

bool DynamicColor::isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor DynamicColor::resolve(bool dark) const
{
    QColor c = Platform::rgb(dark ? this->dark : light);
    c.setAlphaF(float(qBound(0.0, alpha, 1.0)));
    return c;
}

QColor DynamicColor::resolve(const QPalette &palette) const
{
    return resolve(isDark(palette));
}

QColor DynamicColor::resolve() const
{
    // The one appearance source of both faces: a test override, the desktop's colour scheme, else
    // the application palette's lightness.
    return resolve(Appearance::shared().isDark());
}

QColor DynamicColor::resolve(const QWidget *widget) const
{
    return resolve(Appearance::shared().isDarkFor(widget));
}

} // namespace tessel
