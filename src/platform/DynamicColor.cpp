#include "platform/DynamicColor.h"

#include "platform/Appearance.h"

namespace tessel {

QColor DynamicColor::resolve() const { return resolve(Appearance::isDark()); }

QColor DynamicColor::resolve(bool isDark) const
{
    QColor color = QColor::fromRgb(isDark ? dark : light);
    color.setAlphaF(alpha);
    return color;
}

} // namespace tessel
