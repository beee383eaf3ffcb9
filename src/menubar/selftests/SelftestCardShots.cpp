/*
 * Renders the event-card matrix into a folder by lending the calendar's shot code the menu bar's
 * own render function, then turns the single success flag into one printed line and the exit
 * status.
 */
#include "menubar/selftests/SelftestCardShots.h"

#include "calendar/shots/CardShots.h"
#include "menubar/kit/Theme.h"
#include "menubar/selftests/SelftestRender.h"

#include <QDir>

#include <cstdio>

namespace tessel::menubar::Selftests {

int cardShots(const QString &dir)
{
    QDir().mkpath(dir);
    // Fonts are registered before the first render so that the cards can be drawn with them.
    Theme::registerFonts();
    const bool ok = calendar::TesselCalendarMenu::shotCardMatrix(
        dir, [](const calendar::ShotView &view, const QSizeF &size, bool dark, const QString &path) {
            return render(view, size, dark, path);
        });
    const QString line =
        ok ? QStringLiteral("PASS card shots: ") + dir : QStringLiteral("FAIL card shots: a render failed");
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace tessel::menubar::Selftests
