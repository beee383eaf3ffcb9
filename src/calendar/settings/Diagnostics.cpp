/*
 * Builds a plain-text support report from a snapshot of the calendar store, stored defaults,
 * launch timings and facts about the machine. text() puts it together line by line, taking the
 * store's values from its argument and three counts from providers held in one process-wide value,
 * which setCounters() replaces. A count without a provider falls back to the number kept in the
 * defaults, so the report works before setCounters() has run. A missing version, build, machine
 * name or date shows as "?".
 */
#include "calendar/settings/Diagnostics.h"

#include "calendar/settings/LaunchClock.h"
#include "platform/AppBundle.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"

#include <QStringList>
#include <QTimeZone>

#include <sys/utsname.h>

namespace tessel::calendar::Diagnostics {

namespace {
Counters &diagnosticsCounters()
{
    static Counters counters;
    return counters;
}

QString diagnosticsOrQuestion(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("?") : value;
}

QString diagnosticsIso(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QStringLiteral("?");
}

// An empty std::function tests false, and calling it would throw, so the fallback stands in. The
// caller has already worked out the fallback by then, with or without a provider.
qint64 diagnosticsValue(const std::function<qint64()> &provider, qint64 fallback)
{
    return provider ? provider() : fallback;
}
} // namespace

// Replaces the three providers together: a member left empty in the new value goes back to its
// stored default, not to a provider set earlier.
void setCounters(const Counters &counters)
{
    diagnosticsCounters() = counters;
}

QString versionLine()
{
    return QStringLiteral("Tessel Calendar ") + diagnosticsOrQuestion(AppBundle::shortVersion()) +
           QStringLiteral(" (") + diagnosticsOrQuestion(AppBundle::buildNumber()) + QLatin1Char(')');
}

QString machine()
{
    utsname name{};
    if (::uname(&name) != 0) return QStringLiteral("?");
    return QString::fromUtf8(name.machine);
}

QString text(const StoreFacts &store)
{
    const Counters &counters = diagnosticsCounters();
    Defaults &defaults = Defaults::standard();
    const qint64 sent =
        diagnosticsValue(counters.repliesSent, defaults.intOr(QStringLiteral("rsvp.sent"), 0));
    const qint64 held =
        diagnosticsValue(counters.repliesHeld, defaults.intOr(QStringLiteral("rsvp.held"), 0));
    const qint64 writes = diagnosticsValue(
        counters.writesHeld,
        defaults.arrayValue(QStringLiteral("calendar.writes.dry")).value_or(QVariantList()).size());
    QStringList launches;
    for (qint64 ms : LaunchClock::recent())
        launches.append(QString::number(ms));
    // Order counts: the optional line below is inserted at index 5, between the loaded events and
    // the syncs, so adding or removing a line before that point means moving the index.
    QStringList lines = {
        versionLine(),
        QStringLiteral("Device: ") + machine() + QStringLiteral(", ") + Platform::osLine(),
        QStringLiteral("Calendar access: ") + store.access,
        QStringLiteral("Accounts: %1, calendars: %2, hidden: %3")
            .arg(store.accounts)
            .arg(store.calendars)
            .arg(store.hidden),
        QStringLiteral("Events loaded: %1 (%2 to %3)")
            .arg(store.occurrences)
            .arg(diagnosticsIso(store.windowStart), diagnosticsIso(store.windowEnd)),
        QStringLiteral("Syncs this launch: %1, last read: %2")
            .arg(store.syncCount)
            .arg(store.lastSync ? diagnosticsIso(*store.lastSync) : QStringLiteral("never")),
        QStringLiteral("Launch to agenda (ms): ") + launches.join(QStringLiteral(", ")),
        QStringLiteral("Network: ") + (store.offline ? QStringLiteral("offline") : QStringLiteral("online")),
        QStringLiteral("Time zone: ") + QString::fromUtf8(QTimeZone::systemTimeZoneId()),
        QStringLiteral("Replies: %1 sent, %2 held by the dry run").arg(sent).arg(held),
        QStringLiteral("Calendar writes held by the test run: %1").arg(writes),
        QStringLiteral("Problem: ") + store.lastError.value_or(QStringLiteral("none")),
    };
    // Only a problem earns the line: files the store had to skip.
    if (store.unreadableFiles > 0)
        lines.insert(5, QStringLiteral("Calendar files that cannot be read: %1").arg(store.unreadableFiles));
    return lines.join(QLatin1Char('\n'));
}

} // namespace tessel::calendar::Diagnostics
