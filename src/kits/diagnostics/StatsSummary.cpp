// The summary file of the usage statistics: reading it once, rewriting it at each flush, and the
// read-outs that answer from the counts. Runs on the kit's queue (see Stats.cpp).

#include "kits/diagnostics/Stats.h"
#include "kits/diagnostics/StatsConfiguring.h"
#include "kits/diagnostics/StatsState.h"
#include "platform/Paths.h"
#include "platform/SerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace tessel::statsdetail {

namespace {
bool summaryIsWhole(const QJsonValue &value)
{
    if (!value.isDouble()) return false;
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d;
}

qint64 summaryCapped(double value)
{
    return value >= double(Stats::countCap) ? Stats::countCap : qint64(value);
}

// Every member of `object` passes `test`.
template <typename Test> bool summaryAllMembers(const QJsonObject &object, Test test)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!test(it.value())) return false;
    return true;
}

void carryUsageFile(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to) || !QFileInfo::exists(from)) return;
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (!QFile::rename(from, to)) QFile::copy(from, to);
}

void summaryReadFeatures(const QJsonValue &section, double now)
{
    StatsState &s = state();
    const QJsonObject features = section.toObject();
    if (!section.isObject() || !summaryAllMembers(features, [](const QJsonValue &v) { return v.isObject(); }))
        return;
    const QSet<QString> known = Stats::known();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        if (!known.contains(it.key())) continue;
        const QJsonObject entry = it.value().toObject();
        const QJsonValue n = entry.value(QStringLiteral("n"));
        if (!summaryIsWhole(n) || n.toDouble() < 0) continue;
        const QJsonValue first = entry.value(QStringLiteral("first"));
        const QJsonValue last = entry.value(QStringLiteral("last"));
        FeatureCount count;
        count.n = summaryCapped(n.toDouble());
        count.first = first.isDouble() ? first.toDouble() : now;
        count.last = last.isDouble() ? last.toDouble() : count.first;
        s.mem.insert(it.key(), count);
    }
}

void summaryReadDaily(const QJsonValue &section)
{
    StatsState &s = state();
    const QJsonObject daily = section.toObject();
    const bool shaped = section.isObject() && summaryAllMembers(daily, [](const QJsonValue &v) {
                            return v.isObject() && summaryAllMembers(v.toObject(), summaryIsWhole);
                        });
    if (!shaped) return;
    const QSet<QString> known = Stats::known();
    for (auto it = daily.constBegin(); it != daily.constEnd(); ++it) {
        if (!known.contains(it.key())) continue;
        QMap<QString, qint64> days;
        const QJsonObject perDay = it.value().toObject();
        for (auto day = perDay.constBegin(); day != perDay.constEnd(); ++day) {
            const double count = day.value().toDouble();
            if (Stats::isDayKey(day.key()) && count >= 0) days.insert(day.key(), summaryCapped(count));
        }
        s.memDaily.insert(it.key(), days);
    }
}

void summaryReadFunnels(const QJsonValue &section)
{
    StatsState &s = state();
    const QJsonObject funnels = section.toObject();
    if (!section.isObject() || !summaryAllMembers(funnels, summaryIsWhole)) return;
    const auto flows = Stats::knownFlows();
    for (auto it = funnels.constBegin(); it != funnels.constEnd(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('.'), Qt::SkipEmptyParts);
        const qsizetype dot = it.key().indexOf(QLatin1Char('.'));
        // At most two parts: the flow, and everything after its first dot.
        QStringList two;
        if (dot < 0) {
            two = parts;
        } else {
            two = QStringList{it.key().left(dot), it.key().mid(dot + 1)};
            two.removeAll(QString());
        }
        if (two.size() != 2) continue;
        bool listed = false;
        for (const auto &flow : flows)
            if (flow.first == two.at(0) && flow.second.contains(two.at(1))) listed = true;
        if (!listed) continue;
        s.memFunnel.insert(it.key(), summaryCapped(std::max(0.0, it.value().toDouble())));
    }
}

void summaryReadDurations(const QJsonValue &section)
{
    StatsState &s = state();
    const QJsonObject durations = section.toObject();
    if (!section.isObject() ||
        !summaryAllMembers(durations, [](const QJsonValue &v) { return v.isDouble(); }))
        return;
    const QSet<QString> known = Stats::known();
    const QStringList builtIn = Stats::builtIn();
    for (auto it = durations.constBegin(); it != durations.constEnd(); ++it) {
        const double seconds = it.value().toDouble();
        if ((known.contains(it.key()) || builtIn.contains(it.key())) && std::isfinite(seconds) &&
            seconds >= 0)
            s.memDur.insert(it.key(), seconds);
    }
}

void summaryReadActivity(const QJsonValue &section)
{
    StatsState &s = state();
    if (!section.isObject()) return;
    const QJsonObject activity = section.toObject();
    const QJsonValue launches = activity.value(QStringLiteral("launches"));
    s.memLaunches = summaryIsWhole(launches) ? summaryCapped(std::max(0.0, launches.toDouble())) : 0;
    const QJsonValue days = activity.value(QStringLiteral("days"));
    QStringList keys;
    if (days.isArray()) {
        const QJsonArray array = days.toArray();
        bool allText = true;
        for (const QJsonValue &v : array)
            allText = allText && v.isString();
        if (allText)
            for (const QJsonValue &v : array)
                if (Stats::isDayKey(v.toString()) && !keys.contains(v.toString())) keys.append(v.toString());
    }
    keys.sort();
    if (keys.size() > Stats::activeDayWindow) keys.remove(0, keys.size() - Stats::activeDayWindow);
    s.memDays = keys;
}

qint64 summaryWholeDays(double fromSeconds, double toSeconds)
{
    const double days = std::trunc((toSeconds - fromSeconds) / 86400.0);
    if (!std::isfinite(days)) return 0;
    return qint64(std::clamp(days, -1e15, 1e15));
}
} // namespace

void loadLocked()
{
    StatsState &s = state();
    if (s.loaded) return;
    s.loaded = true;
    observeLifecycleLocked();
    const StatsConfiguring *c = config();
    const QString home = Stats::home();
    if (c && home == realHome() && c->homeOverride().isEmpty() && !c->legacySupportName().isEmpty() &&
        c->legacySupportName() != c->supportName())
        carryUsageFile(Paths::dataHome() + QLatin1Char('/') + c->legacySupportName() + QLatin1Char('/') +
                           c->fileName(),
                       Stats::path());
    const QString file = Stats::path();
    if (!QFileInfo::exists(file)) return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        s.writeBlocked = true;
        return;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        s.writeBlocked = true;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const double now = secondsOf(QDateTime::currentDateTimeUtc());
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        QFile::rename(file, file + QStringLiteral(".unreadable-") + QString::number(qint64(std::trunc(now))));
        return;
    }
    const QJsonObject top = document.object();
    summaryReadFeatures(top.value(QStringLiteral("features")), now);
    summaryReadDaily(top.value(QStringLiteral("daily")));
    summaryReadFunnels(top.value(QStringLiteral("funnels")));
    summaryReadDurations(top.value(QStringLiteral("durations")));
    summaryReadActivity(top.value(QStringLiteral("activity")));
}

void writeSummaryLocked(double now)
{
    StatsState &s = state();
    QJsonObject features;
    for (auto it = s.mem.cbegin(); it != s.mem.cend(); ++it)
        features.insert(it.key(), QJsonObject{{QStringLiteral("n"), double(it->n)},
                                              {QStringLiteral("first"), it->first},
                                              {QStringLiteral("last"), it->last}});
    const QString start = Stats::windowStart(Stats::dailyWindow, timeOf(now));
    for (auto it = s.memDaily.begin(); it != s.memDaily.end();) {
        for (auto day = it->begin(); day != it->end();)
            day = day.key() < start ? it->erase(day) : std::next(day);
        it = it->isEmpty() ? s.memDaily.erase(it) : std::next(it);
    }
    QJsonObject daily;
    for (auto it = s.memDaily.cbegin(); it != s.memDaily.cend(); ++it) {
        QJsonObject perDay;
        for (auto day = it->cbegin(); day != it->cend(); ++day)
            perDay.insert(day.key(), double(day.value()));
        daily.insert(it.key(), perDay);
    }
    QJsonObject funnels;
    for (auto it = s.memFunnel.cbegin(); it != s.memFunnel.cend(); ++it)
        funnels.insert(it.key(), double(it.value()));
    QJsonObject durations;
    for (auto it = s.memDur.cbegin(); it != s.memDur.cend(); ++it)
        durations.insert(it.key(), it.value());
    const QJsonObject top{
        {QStringLiteral("activity"),
         QJsonObject{{QStringLiteral("days"), QJsonArray::fromStringList(s.memDays)},
                     {QStringLiteral("launches"), double(s.memLaunches)}}},
        {QStringLiteral("app"), Stats::appKey()},
        {QStringLiteral("daily"), daily},
        {QStringLiteral("durations"), durations},
        {QStringLiteral("features"), features},
        {QStringLiteral("funnels"), funnels},
        {QStringLiteral("schema"), 4},
        {QStringLiteral("updated"), now},
    };
    const QByteArray bytes = QJsonDocument(top).toJson(QJsonDocument::Indented);
    if (bytes.isEmpty()) return;
    const QString folder = Stats::home();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        Stats::setLastWriteError(QStringLiteral("could not create the folder ") + folder);
        return;
    }
    QSaveFile out(Stats::path());
    if (!out.open(QIODevice::WriteOnly)) {
        Stats::setLastWriteError(out.errorString());
        return;
    }
    out.write(bytes);
    if (!out.commit()) {
        Stats::setLastWriteError(out.errorString());
        return;
    }
    s.dirty = !s.memEvents.isEmpty();
}

} // namespace tessel::statsdetail

namespace tessel::Stats {

QList<FeatureStat> snapshot()
{
    QList<FeatureStat> list;
    statsdetail::queue().sync([&list] {
        statsdetail::loadLocked();
        const auto &mem = statsdetail::state().mem;
        for (auto it = mem.cbegin(); it != mem.cend(); ++it)
            list.append(
                FeatureStat{it.key(), it->n, statsdetail::timeOf(it->first), statsdetail::timeOf(it->last)});
    });
    std::sort(list.begin(), list.end(), [](const FeatureStat &a, const FeatureStat &b) {
        return a.count != b.count ? a.count > b.count : a.id < b.id;
    });
    return list;
}

QList<TimeSpent> timeSpent()
{
    QList<TimeSpent> list;
    statsdetail::queue().sync([&list] {
        statsdetail::loadLocked();
        const auto &dur = statsdetail::state().memDur;
        for (auto it = dur.cbegin(); it != dur.cend(); ++it)
            list.append(TimeSpent{it.key(), it.value()});
    });
    std::sort(list.begin(), list.end(),
              [](const TimeSpent &a, const TimeSpent &b) { return a.seconds > b.seconds; });
    return list;
}

Activity activity(int days, const QDateTime &now)
{
    Activity result;
    const QString from = windowStart(days, now);
    const QString to = dayKey(now);
    statsdetail::queue().sync([&] {
        statsdetail::loadLocked();
        const auto &s = statsdetail::state();
        result.launches = s.memLaunches;
        for (const QString &day : s.memDays)
            if (day >= from && day <= to) ++result.activeDays;
    });
    return result;
}

qint64 uses(const QString &id, int days, const QDateTime &now)
{
    qint64 total = 0;
    const QString from = windowStart(days, now);
    const QString to = dayKey(now);
    statsdetail::queue().sync([&] {
        statsdetail::loadLocked();
        const auto &daily = statsdetail::state().memDaily;
        const auto found = daily.constFind(id);
        if (found == daily.cend()) return;
        for (auto day = found->cbegin(); day != found->cend(); ++day)
            if (day.key() >= from && day.key() <= to) total += day.value();
    });
    return total;
}

QList<FunnelStep> funnelReport(const QString &flow)
{
    QStringList steps;
    for (const auto &entry : knownFlows())
        if (entry.first == flow) steps = entry.second;
    QList<FunnelStep> report;
    if (steps.isEmpty()) return report;
    statsdetail::queue().sync([&] {
        statsdetail::loadLocked();
        const auto &funnels = statsdetail::state().memFunnel;
        for (const QString &step : steps)
            report.append(FunnelStep{step, funnels.value(flow + QLatin1Char('.') + step, 0), 0});
    });
    const qint64 base = report.first().count;
    for (FunnelStep &step : report)
        step.pct = base < 1 ? 0 : qint64(double(step.count) / double(base) * 100.0);
    return report;
}

QStringList unusedSince(int days, const QDateTime &now)
{
    const QList<FeatureStat> stats = snapshot();
    QHash<QString, QDateTime> last;
    for (const FeatureStat &stat : stats)
        last.insert(stat.id, stat.last);
    const double limit = double(days) * 86400.0;
    QStringList unused;
    for (const QString &id : known()) {
        const auto found = last.constFind(id);
        if (found == last.cend() || statsdetail::secondsOf(now) - statsdetail::secondsOf(*found) > limit)
            unused.append(id);
    }
    unused.sort();
    return unused;
}

QString report(const QDateTime &now)
{
    const QList<FeatureStat> stats = snapshot();
    if (stats.isEmpty()) return QStringLiteral("usage stats: nothing recorded yet");
    QStringList lines;
    lines.append(QStringLiteral("Feature usage (") + appKey() + QStringLiteral("), most used first:"));
    for (const FeatureStat &stat : stats) {
        const qint64 days =
            statsdetail::summaryWholeDays(statsdetail::secondsOf(stat.last), statsdetail::secondsOf(now));
        const QString id =
            stat.id.size() <= 25 ? stat.id.leftJustified(26, QLatin1Char(' ')) : stat.id + QLatin1Char(' ');
        const QString age =
            days == 0 ? QStringLiteral("today") : QString::number(days) + QStringLiteral("d ago");
        lines.append(QStringLiteral("  ") + id +
                     QString::number(stat.count).rightJustified(4, QLatin1Char(' ')) +
                     QStringLiteral(" uses   last ") + age);
    }
    const QStringList unused = unusedSince(30, now);
    if (!unused.isEmpty()) {
        lines.append(QString());
        lines.append(QStringLiteral("Not used in 30+ days (") + QString::number(unused.size()) +
                     QStringLiteral("), candidates to remove:"));
        for (const QString &id : unused)
            lines.append(QStringLiteral("  ") + id);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tessel::Stats
