/*
 * Turns the statistics counters in StatsState into one JSON document and back. Reading runs each
 * section through its own reader, so a malformed section is dropped while the others still load,
 * and ids not listed by StatsPlaces are left out. Between a read and a write, uses and launches
 * are added straight to the state in memory; adding them neither marks it dirty nor starts a
 * write, which is left to the caller. Days are ISO date texts, so plain string order is date
 * order, and both the sorting and the trimming of old days rely on that.
 */
#include "kits/diagnostics/StatsSummary.h"

#include "kits/diagnostics/StatsConfiguring.h"
#include "kits/diagnostics/StatsPlaces.h"
#include "kits/diagnostics/StatsState.h"
#include "platform/Clock.h"
#include "platform/FileSave.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace tessel {

namespace {
// JSON numbers arrive as doubles, so a whole number is one that equals its own floor. Negative
// values pass; the readers deal with the sign themselves.
bool summaryIsWhole(const QJsonValue &value)
{
    if (!value.isDouble()) return false;
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d;
}

// Compares before casting, because converting a double beyond the range of qint64 is undefined:
// 1e30 becomes countCap, 5.0 becomes 5. There is no lower bound, so callers pass zero or more.
qint64 summaryCapped(double value)
{
    return value >= double(StatsSummary::countCap) ? StatsSummary::countCap : qint64(value);
}

// Every member of `object` passes `test`.
template <typename Test> bool summaryAllMembers(const QJsonObject &object, Test test)
{
    // An empty object passes, which is why the readers also check that the section itself is an
    // object.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!test(it.value())) return false;
    return true;
}

// Does nothing once the target exists, so counts already kept at the new place win over the old
// file.
void carryUsageFile(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to) || !QFileInfo::exists(from)) return;
    QDir().mkpath(QFileInfo(to).absolutePath());
    // When the move fails, the copy still brings the counts over and leaves the old file where it
    // was.
    if (!QFile::rename(from, to)) QFile::copy(from, to);
}

// Works in two stages: a wrong shape anywhere drops the whole section, then single entries with an
// unknown id or a bad count are skipped.
void summaryReadFeatures(StatsState &s, const QJsonValue &section, double now)
{
    const QJsonObject features = section.toObject();
    if (!section.isObject() || !summaryAllMembers(features, [](const QJsonValue &v) { return v.isObject(); }))
        return;
    const QSet<QString> known = StatsPlaces::known();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        if (!known.contains(it.key())) continue;
        const QJsonObject entry = it.value().toObject();
        const QJsonValue n = entry.value(QStringLiteral("n"));
        if (!summaryIsWhole(n) || n.toDouble() < 0) continue;
        const QJsonValue first = entry.value(QStringLiteral("first"));
        const QJsonValue last = entry.value(QStringLiteral("last"));
        StatsState::FeatureCount count;
        count.n = summaryCapped(n.toDouble());
        // Missing times are filled in order: an entry with only n = 3, loaded at 1000, gets first
        // = 1000 and last = 1000; with first = 400 and no last, both are 400.
        count.first = first.isDouble() ? first.toDouble() : now;
        count.last = last.isDouble() ? last.toDouble() : count.first;
        s.mem.insert(it.key(), count);
    }
}

// Stricter than the feature reader about numbers: one count such as 2.5 on any day drops the whole
// section, whereas a negative count or a malformed day key loses just that day.
void summaryReadDaily(StatsState &s, const QJsonValue &section)
{
    const QJsonObject daily = section.toObject();
    const bool shaped = section.isObject() && summaryAllMembers(daily, [](const QJsonValue &v) {
                            return v.isObject() && summaryAllMembers(v.toObject(), summaryIsWhole);
                        });
    if (!shaped) return;
    const QSet<QString> known = StatsPlaces::known();
    for (auto it = daily.constBegin(); it != daily.constEnd(); ++it) {
        if (!known.contains(it.key())) continue;
        QMap<QString, qint64> days;
        const QJsonObject perDay = it.value().toObject();
        for (auto day = perDay.constBegin(); day != perDay.constEnd(); ++day) {
            const double count = day.value().toDouble();
            if (StatsSummary::isDayKey(day.key()) && count >= 0) days.insert(day.key(), summaryCapped(count));
        }
        // Inserted even when no day passed the checks; the next write removes ids with an empty
        // map.
        s.memDaily.insert(it.key(), days);
    }
}

// Accepts a count when its key names a flow and a step that StatsPlaces lists together.
void summaryReadFunnels(StatsState &s, const QJsonValue &section)
{
    const QJsonObject funnels = section.toObject();
    if (!section.isObject() || !summaryAllMembers(funnels, summaryIsWhole)) return;
    const auto flows = StatsPlaces::knownFlows();
    for (auto it = funnels.constBegin(); it != funnels.constEnd(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('.'), Qt::SkipEmptyParts);
        const qsizetype dot = it.key().indexOf(QLatin1Char('.'));
        // At most two parts: the flow, and everything after its first dot.
        QStringList two;
        if (dot < 0) {
            two = parts;
        } else {
            // "a.b.c" gives "a" and "b.c", so a step may itself hold dots. ".b" or "a." shrinks to
            // one part and is skipped below.
            two = QStringList{it.key().left(dot), it.key().mid(dot + 1)};
            two.removeAll(QString());
        }
        if (two.size() != 2) continue;
        bool listed = false;
        for (const auto &flow : flows)
            if (flow.first == two.at(0) && flow.second.contains(two.at(1))) listed = true;
        if (!listed) continue;
        // A negative count is stored as 0 rather than skipped.
        s.memFunnel.insert(it.key(), summaryCapped(std::max(0.0, it.value().toDouble())));
    }
}

// Lengths may be fractions of a second, so no whole-number test here. Built-in ids are accepted
// too, because timed spans add up their length without counting them as uses.
void summaryReadDurations(StatsState &s, const QJsonValue &section)
{
    const QJsonObject durations = section.toObject();
    if (!section.isObject() ||
        !summaryAllMembers(durations, [](const QJsonValue &v) { return v.isDouble(); }))
        return;
    const QSet<QString> known = StatsPlaces::known();
    const QStringList builtIn = StatsPlaces::builtIn();
    for (auto it = durations.constBegin(); it != durations.constEnd(); ++it) {
        const double seconds = it.value().toDouble();
        if ((known.contains(it.key()) || builtIn.contains(it.key())) && std::isfinite(seconds) &&
            seconds >= 0)
            s.memDur.insert(it.key(), seconds);
    }
}

void summaryReadActivity(StatsState &s, const QJsonValue &section)
{
    if (!section.isObject()) return;
    const QJsonObject activity = section.toObject();
    const QJsonValue launches = activity.value(QStringLiteral("launches"));
    // A missing or fractional launch count reads as 0, and the days below are still read.
    s.memLaunches = summaryIsWhole(launches) ? summaryCapped(std::max(0.0, launches.toDouble())) : 0;
    const QJsonValue days = activity.value(QStringLiteral("days"));
    QStringList keys;
    // One entry that is not text discards all the days; texts that are malformed or repeated are
    // merely left out.
    if (days.isArray()) {
        const QJsonArray array = days.toArray();
        bool allText = true;
        for (const QJsonValue &v : array)
            allText = allText && v.isString();
        if (allText)
            for (const QJsonValue &v : array)
                if (StatsSummary::isDayKey(v.toString()) && !keys.contains(v.toString()))
                    keys.append(v.toString());
    }
    // Sorting has to come before the cut, since the cut drops from the front: of 63 days the 3
    // oldest go and the newest 60 stay.
    keys.sort();
    if (keys.size() > StatsSummary::activeDayWindow)
        keys.remove(0, keys.size() - StatsSummary::activeDayWindow);
    s.memDays = keys;
}

} // namespace

void StatsSummary::load(StatsState &s)
{
    if (s.loaded) return;
    // Set before anything can fail, so a failed read is not tried again with this state.
    s.loaded = true;
    const StatsConfiguring *c = StatsPlaces::config();
    const QString home = StatsPlaces::home();
    // The old file is carried over only for the real home with no override, so a redirected home
    // never pulls in the user's own file. It must happen before the existence check below, or the
    // first load would find nothing.
    if (c && home == StatsPlaces::realHome() && c->homeOverride().isEmpty() &&
        !c->legacySupportName().isEmpty() && c->legacySupportName() != c->supportName())
        carryUsageFile(Paths::dataHome() + QLatin1Char('/') + c->legacySupportName() + QLatin1Char('/') +
                           c->fileName(),
                       StatsPlaces::path());
    const QString file = StatsPlaces::path();
    if (!QFileInfo::exists(file)) return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        // write does not look at this flag itself, so whoever calls it has to.
        s.writeBlocked = true;
        return;
    }
    const QByteArray bytes = in.readAll();
    // readAll hands back whatever it got before an error. Without this check a partly read file
    // would look like broken JSON and be moved aside.
    if (in.error() != QFileDevice::NoError) {
        s.writeBlocked = true;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const double now = StatsState::secondsOf(Clock::now().toUTC());
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // The damaged file is renamed with the whole seconds of the current time, and the state
        // starts empty with writing still allowed.
        QFile::rename(file, file + QStringLiteral(".unreadable-") + QString::number(qint64(std::trunc(now))));
        return;
    }
    const QJsonObject top = document.object();
    summaryReadFeatures(s, top.value(QStringLiteral("features")), now);
    summaryReadDaily(s, top.value(QStringLiteral("daily")));
    summaryReadFunnels(s, top.value(QStringLiteral("funnels")));
    summaryReadDurations(s, top.value(QStringLiteral("durations")));
    summaryReadActivity(s, top.value(QStringLiteral("activity")));
}

// Drops daily counts older than the window from the state itself, not just from the output, then
// replaces the file in full.
void StatsSummary::write(StatsState &s, double now)
{
    QJsonObject features;
    for (auto it = s.mem.cbegin(); it != s.mem.cend(); ++it)
        features.insert(it.key(), QJsonObject{{QStringLiteral("n"), double(it->n)},
                                              {QStringLiteral("first"), it->first},
                                              {QStringLiteral("last"), it->last}});
    const QString start = windowStart(dailyWindow, StatsState::timeOf(now));
    for (auto it = s.memDaily.begin(); it != s.memDaily.end();) {
        // Erasing returns the next iterator, so the loop advances either way. With dailyWindow at
        // 400, today and the 399 days before it stay.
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
    // Loading reads back the five sections; "app", "schema" and "updated" are written but not
    // checked by load.
    const QJsonObject top{
        {QStringLiteral("activity"),
         QJsonObject{{QStringLiteral("days"), QJsonArray::fromStringList(s.memDays)},
                     {QStringLiteral("launches"), double(s.memLaunches)}}},
        {QStringLiteral("app"), StatsPlaces::appKey()},
        {QStringLiteral("daily"), daily},
        {QStringLiteral("durations"), durations},
        {QStringLiteral("features"), features},
        {QStringLiteral("funnels"), funnels},
        {QStringLiteral("schema"), 4},
        {QStringLiteral("updated"), now},
    };
    const QByteArray bytes = QJsonDocument(top).toJson(QJsonDocument::Indented);
    if (bytes.isEmpty()) return;
    const QString folder = StatsPlaces::home();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        StatsPlaces::setLastWriteError(QStringLiteral("could not create the folder ") + folder);
        return;
    }
    // A failed save returns before dirty is touched, so unsaved counts stay marked as such.
    if (const FileSave::Result written = FileSave::replace(StatsPlaces::path(), bytes); !written.ok()) {
        StatsPlaces::setLastWriteError(written.sentence);
        return;
    }
    // Event lines are not part of this document, so the state stays dirty while some still wait.
    s.dirty = !s.memEvents.isEmpty();
}

void StatsSummary::countUse(StatsState &state, const QString &id, double time)
{
    auto found = state.mem.find(id);
    if (found == state.mem.end()) {
        state.mem.insert(id, StatsState::FeatureCount{1, time, time});
    } else {
        found->n += 1;
        found->last = time;
    }
    // The index operators create a missing id or day at zero, so the first use of a day gives 1
    // and the second 2.
    state.memDaily[id][dayKey(StatsState::timeOf(time))] += 1;
}

// Three launches on one day add 3 to the launches but one entry to the days. Without trim the list
// may grow past activeDayWindow.
void StatsSummary::countSession(StatsState &state, double time, bool trim)
{
    state.memLaunches += 1;
    const QString day = dayKey(StatsState::timeOf(time));
    if (!state.memDays.contains(day)) {
        state.memDays.append(day);
        state.memDays.sort();
        if (trim && state.memDays.size() > activeDayWindow)
            state.memDays.remove(0, state.memDays.size() - activeDayWindow);
    }
}

// The local zone decides the day: 23:30 UTC falls on the next day in a zone two hours ahead.
QString StatsSummary::dayKey(const QDateTime &time)
{
    return time.toLocalTime().date().toString(Qt::ISODate);
}

QString StatsSummary::windowStart(int days, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    // The window includes today, so 7 days counted back from the 10th start on the 4th. Zero or a
    // negative number of days acts as 1, which is today.
    const QDate start = today.addDays(-(std::max(days, 1) - 1));
    return start.isValid() ? start.toString(Qt::ISODate) : today.toString(Qt::ISODate);
}

// Tests the shape alone, ten characters of digits and dashes; it does not ask whether the date
// exists.
bool StatsSummary::isDayKey(const QString &text)
{
    if (text.size() != 10) return false;
    for (QChar c : text)
        if (!(c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))) return false;
    return true;
}

qint64 StatsSummary::wholeDays(double fromSeconds, double toSeconds)
{
    // 129600 seconds, a day and a half, gives 1, and the same span backwards gives -1. Infinite or
    // NaN results become 0, and the clamp keeps the cast within qint64.
    const double days = std::trunc((toSeconds - fromSeconds) / 86400.0);
    if (!std::isfinite(days)) return 0;
    return qint64(std::clamp(days, -1e15, 1e15));
}

} // namespace tessel
