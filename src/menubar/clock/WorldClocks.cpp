/*
 * Chooses the list of cities from three sources in turn: the given Defaults, Brimwell's settings
 * if they can be read, then the built-in list. A source counts only when parsing leaves at least
 * one clock, so an emptied or malformed list falls through to the next.
 */
#include "menubar/clock/WorldClocks.h"

#include "menubar/clock/BrimwellDefaults.h"
#include "platform/Defaults.h"

namespace tessel::menubar {

QList<WorldClock> WorldClocks::tamselDefault()
{
    // These entries do not pass through parse(), so a zone the system does not know would stay in
    // the list.
    return {
        {QStringLiteral("Atlanta"), QStringLiteral("America/New_York")},
        {QStringLiteral("London"), QStringLiteral("Europe/London")},
        {QStringLiteral("Cheyenne"), QStringLiteral("America/Denver")},
        {QStringLiteral("Paris"), QStringLiteral("Europe/Paris")},
        {QStringLiteral("Athens"), QStringLiteral("Europe/Athens")},
        {QStringLiteral("Tokyo"), QStringLiteral("Asia/Tokyo")},
    };
}

QList<WorldClock> WorldClocks::parse(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList) return {};
    const QVariantList items = value.toList();
    // Types are checked across the whole list before a clock is built: a single value that is not
    // a string rejects everything, even under a key not used below.
    for (const QVariant &item : items) {
        if (item.typeId() != QMetaType::QVariantMap) return {};
        const QVariantMap map = item.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.value().typeId() != QMetaType::QString) return {};
        }
    }
    QList<WorldClock> clocks;
    for (const QVariant &item : items) {
        const QVariantMap map = item.toMap();
        // From here a bad entry costs only itself: three entries, one with an unknown zone, leave
        // two in their stored order. Duplicates are kept.
        if (!map.contains(QStringLiteral("city")) || !map.contains(QStringLiteral("timezone"))) continue;
        const WorldClock clock{map.value(QStringLiteral("city")).toString(),
                               map.value(QStringLiteral("timezone")).toString()};
        if (clock.tz().isValid()) clocks.append(clock);
    }
    return clocks;
}

QList<WorldClock> WorldClocks::load(Defaults &defaults)
{
    const QList<WorldClock> own = parse(defaults.value(QString::fromLatin1(key)));
    if (!own.isEmpty()) return own;
    if (const auto brimwell = BrimwellDefaults::read()) {
        const QList<WorldClock> theirs = parse(brimwell->value(QStringLiteral("worldClocks")));
        if (!theirs.isEmpty()) return theirs;
    }
    return tamselDefault();
}

QList<WorldClock> WorldClocks::load()
{
    return load(Defaults::standard());
}

} // namespace tessel::menubar
