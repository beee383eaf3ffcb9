/*
 * Turns a probe that answers later into an exit status. The switch's form hands the real probe,
 * the wait and stdout to the general form, which keeps the answer in a shared box and turns short
 * event loops until the box fills or the deadline passes. The callback holds its own share of the
 * box, so a late answer still has somewhere to write.
 */
#include "menubar/selftests/SelftestWeather.h"

#include "calendar/shell/TesselCalendarPrefs.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace tessel::menubar::Selftests {

namespace {
constexpr int weatherWaitMs = 30000;
constexpr int weatherSliceMs = 200;
} // namespace

int weatherkit()
{
    QTextStream out(stdout);
    const int status =
        weatherkit([](auto done) { calendar::TesselCalendarPrefs::weatherKitProbe(std::move(done)); },
                   weatherWaitMs, out);
    out.flush();
    return status;
}

int weatherkit(const WeatherProbeStart &probe, int waitMs, QTextStream &out)
{
    // Shared with the probe: its answer may come after this returns.
    auto box = std::make_shared<std::optional<std::pair<bool, QString>>>();
    probe([box](bool ok, const QString &detail) {
        // The first answer stands; a repeated call changes nothing.
        if (!*box) *box = std::pair{ok, detail};
    });
    const QDeadlineTimer deadline(waitMs);
    while (!*box) {
        if (deadline.hasExpired()) {
            out << "NOT MEASURED weatherkit: no answer in 30 seconds\n";
            out.flush();
            return 2;
        }
        // One slice of the main loop, so that work the probe schedules here can run.
        QEventLoop slice;
        // With 50 ms left the slice lasts 50 ms, not 200. An answer does not cut a slice short.
        QTimer::singleShot(int(std::min<qint64>(weatherSliceMs, deadline.remainingTime())), &slice,
                           &QEventLoop::quit);
        slice.exec();
    }
    const auto &[ok, detail] = **box;
    out << (ok ? "PASS" : "FAIL") << " weatherkit: " << detail << '\n';
    out.flush();
    return ok ? 0 : 1;
}

} // namespace tessel::menubar::Selftests
