/*
 * Tells whether test data stands in for the event store: an override wins, otherwise the launch
 * arguments decide.
 */
#include "calendar/model/FixtureSwitch.h"

#include "platform/Guarded.h"

#include <QCoreApplication>

namespace tessel::calendar {

namespace {
const QString fixtureSwitch = QStringLiteral("-fixtureCalendar");

Guarded<std::optional<bool>> &fixtureOverride()
{
    static Guarded<std::optional<bool>> value;
    return value;
}
} // namespace

bool FixtureSwitch::switchIn(const QStringList &arguments)
{
    return arguments.contains(fixtureSwitch);
}

bool FixtureSwitch::on()
{
    // The first call fixes this for the whole process, so it must come after QCoreApplication is
    // created.
    static const bool fromLaunch = switchIn(QCoreApplication::arguments());
    return fixtureOverride().get().value_or(fromLaunch);
}

void FixtureSwitch::overrideOn(std::optional<bool> on)
{
    fixtureOverride().set(on);
}

} // namespace tessel::calendar
