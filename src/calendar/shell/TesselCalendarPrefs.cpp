#include "calendar/shell/TesselCalendarPrefs.h"

#include "platform/CallLog.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

namespace tessel::calendar::TesselCalendarPrefs {

void refreshWeather(bool force, std::function<void()> done)
{
    CallLog::note(QStringLiteral("TesselCalendarPrefs.refreshWeather force=") +
                  (force ? QStringLiteral("true") : QStringLiteral("false")));
    if (done) QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}

void writeReadout()
{
    CallLog::note(QStringLiteral("TesselCalendarPrefs.writeReadout"));
}

} // namespace tessel::calendar::TesselCalendarPrefs
