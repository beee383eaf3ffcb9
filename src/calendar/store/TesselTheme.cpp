/*
 * Holds the active theme id in one process-wide string and supplies the colours. `activate`
 * changes only that string, not the defaults, so `activateStored` goes back to the stored id.
 */
#include "calendar/store/TesselTheme.h"

#include "platform/Defaults.h"

namespace tessel::calendar {

namespace {
// The stored id is read on the first call only; later changes to it need `activateStored`.
QString &tesselThemeActiveId()
{
    static QString id = Defaults::standard().stringOr(QString::fromLatin1(TesselTheme::key),
                                                      QString::fromLatin1(TesselTheme::defaultId));
    return id;
}
} // namespace

QString TesselTheme::activeId() { return tesselThemeActiveId(); }

void TesselTheme::activate(const QString &id) { tesselThemeActiveId() = id; }

void TesselTheme::activateStored()
{
    activate(Defaults::standard().stringOr(QString::fromLatin1(key), QString::fromLatin1(defaultId)));
}

// Pairs fill the fields by position: the eighth, 0x0A64D8 / 0x4C9BFF, is `accent`.
TesselColors TesselTheme::colors()
{
    // The classic theme, light / dark.
    return TesselColors{
        {0xFFFFFF, 0x1E1E1E}, {0xFFFFFF, 0x262626}, {0xF2F2F5, 0x2E2E30}, {0x1D1D1F, 0xF5F5F7},
        {0x3A3A3C, 0xD1D1D6}, {0x6A6A6F, 0x98989D}, {0xE5E5EA, 0x38383A}, {0x0A64D8, 0x4C9BFF},
        {0xE4EEFC, 0x16294A}, {0x0850AE, 0x8EC0FF}, {0xFFFFFF, 0x0B1A30}, {0xD70015, 0xFF6B6B},
    };
}

} // namespace tessel::calendar
