/*
 * Turns a list of JSON events into alert items sorted by fire time. plan() drops events in stages:
 * no readable start, a fire time outside the window, a verdict of "none" from the engine, a
 * repeated key, a share already handled. Dates and settings are checked for type first, so a value
 * of the wrong type counts as absent.
 */
#include "calendar/alerts/AlertPlanner.h"

#include "calendar/alerts/EventAdapter.h"
#include "engine/AlertEngine.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace tessel::calendar::AlertPlanner {

namespace {
// A whole number, however the JSON number was written ("10" or "10.0"); a boolean is no number.
std::optional<double> plannerWholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number) || number != std::trunc(number)) return std::nullopt;
        return number;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QDateTime> plannerDate(const QJsonValue &value)
{
    return value.isString() ? EventAdapter::date(value.toString()) : std::nullopt;
}

QString plannerText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
} // namespace

// A missing, fractional or non-numeric lead falls back to the default; 10 gives 600 seconds. The
// clamp bounds the result to 3.18e14 seconds, so its milliseconds in plan() still fit in 64 bits.
qint64 leadSeconds(const QVariantMap &settings)
{
    const std::optional<double> minutes = plannerWholeNumber(settings.value(QStringLiteral("lead")));
    if (!minutes) return defaultLeadSeconds;
    // Beyond ten million years either way nothing can fall inside the horizon; keep the arithmetic whole.
    return qint64(std::clamp(*minutes, -5.3e12, 5.3e12)) * 60;
}

QList<AlertPlanItem> plan(const QList<QJsonObject> &events, const QVariantMap &settings, const QDateTime &now,
                          AlertEngine &engine, const QSet<QString> &handled)
{
    const qint64 lead = leadSeconds(settings);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    QSet<QString> planned;
    QList<AlertPlanItem> items;
    for (const QJsonObject &event : events) {
        const std::optional<QDateTime> start = plannerDate(event.value(QStringLiteral("start")));
        if (!start) continue;
        // The end is used only for the span text, so an event without one is still planned.
        const QDateTime end =
            plannerDate(event.value(QStringLiteral("end"))).value_or(start->addSecs(defaultLengthSeconds));
        const qint64 fireMs = start->toMSecsSinceEpoch() - lead * 1000;
        // Both limits are excluded. This cheap test comes before the JSON is built and the engine
        // is asked.
        if (fireMs <= nowMs + nearSeconds * 1000 || fireMs >= nowMs + horizonSeconds * 1000) continue;

        const QString eventJSON = QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
        const QVariantMap verdict = engine.judge(eventJSON, settings);
        const QVariant level = verdict.value(QStringLiteral("level"));
        const QString levelText =
            level.typeId() == QMetaType::QString ? level.toString() : QStringLiteral("none");
        if (levelText == QLatin1String("none")) continue;

        const QJsonValue id = event.value(QStringLiteral("id"));
        const QString key = (id.isString() ? id.toString() : QString()) + QLatin1Char('|') +
                            event.value(QStringLiteral("start")).toString();
        if (planned.contains(key)) continue;
        // Recorded before the handled check, so a later event with the same key is skipped even if
        // this one is dropped there.
        planned.insert(key);

        const QString share = engine.share(eventJSON);
        // An empty share matches nothing, so such an event is kept.
        if (!share.isEmpty() && handled.contains(share)) continue;

        AlertPlanItem item;
        item.key = key;
        const QJsonValue title = event.value(QStringLiteral("title"));
        item.title = title.isString() ? title.toString() : QString();
        item.start = *start;
        // Keeps the start's time zone, so both times read in the same zone.
        item.fire = QDateTime::fromMSecsSinceEpoch(fireMs, start->timeZone());
        item.full = levelText == QLatin1String("full");
        const QVariant join = verdict.value(QStringLiteral("join"));
        if (join.typeId() == QMetaType::QVariantMap) {
            const QVariantMap link = join.toMap();
            // A link without a string url leaves joinURL unset instead of empty.
            if (link.value(QStringLiteral("url")).typeId() == QMetaType::QString)
                item.joinURL = plannerText(link.value(QStringLiteral("url")));
            if (link.value(QStringLiteral("name")).typeId() == QMetaType::QString)
                item.joinName = plannerText(link.value(QStringLiteral("name")));
        }
        item.span = engine.span(double(start->toMSecsSinceEpoch()), double(end.toMSecsSinceEpoch()));
        item.share = share;
        items.append(item);
    }
    // Stable, so alerts that fire at the same moment keep the order of the input events.
    std::stable_sort(items.begin(), items.end(),
                     [](const AlertPlanItem &a, const AlertPlanItem &b) { return a.fire < b.fire; });
    return items;
}

} // namespace tessel::calendar::AlertPlanner
