#include "calendar/store/KeptWindows.h"

#include <QMutexLocker>

#include <algorithm>

namespace tessel::calendar {

namespace {
// Windows remembered at once when no main window is named: the calendar window's, its grid's, a
// search year and one more.
constexpr int keptWithoutMains = 4;
} // namespace

void KeptWindows::setMains(const QList<Range> &ranges)
{
    QList<Range> valid;
    for (const Range &r : ranges)
        if (r.first.isValid() && r.second.isValid()) valid.append(r);
    QMutexLocker lock(&m_mainLock);
    m_mains = valid;
}

QList<KeptWindows::Range> KeptWindows::mains() const
{
    QMutexLocker lock(&m_mainLock);
    return m_mains;
}

KeptWindows::Window *KeptWindows::find(const QDateTime &from, const QDateTime &to)
{
    // The window itself, else the narrowest kept window around it: its expansions hold every
    // instance of this one, so nothing is expanded again for a part of a window already read.
    Window *around = nullptr;
    for (Window &w : m_windows) {
        if (w.from == from && w.to == to) return &w;
        if (w.from <= from && to <= w.to &&
            (!around || around->from.msecsTo(around->to) > w.from.msecsTo(w.to)))
            around = &w;
    }
    return around;
}

QString KeptWindows::answerKey(const Window &w, const QDateTime &from, const QDateTime &to,
                               const QStringList &calendarIDs)
{
    QStringList key = calendarIDs;
    key.sort();
    QString out = key.join(QLatin1Char(','));
    if (w.from != from || w.to != to)
        out += QLatin1Char('|') + QString::number(from.toMSecsSinceEpoch()) + QLatin1Char('-') +
               QString::number(to.toMSecsSinceEpoch());
    return out;
}

KeptWindows::Window &KeptWindows::take(const QDateTime &from, const QDateTime &to)
{
    ++m_useCount;
    const QList<Range> namedNow = mains();
    const auto named = [&namedNow](const QDateTime &f, const QDateTime &t) {
        return namedNow.contains(Range{f, t});
    };
    const bool main = named(from, to);
    // Main windows no longer named go once a named one is read: the days a span left are let go.
    const auto dropUnnamed = [&] {
        m_windows.removeIf([&](const Window &old) { return old.main && !named(old.from, old.to); });
    };
    Window *found = find(from, to);
    // A main window is never a part of another: a window that narrowed takes only the days it keeps,
    // and the wider one goes.
    if (found && main && (found->from != from || found->to != to)) found = nullptr;
    if (found) {
        found->lastUse = m_useCount;
        if (!main) return *found;
        found->main = true;
        dropUnnamed();
        return *find(from, to);
    }
    // A new window starts from the instances of the kept window it shares the most days with: only
    // the days outside those are expanded (a window widened, narrowed or moved on as the user pages,
    // the month around the shown week). A wider window takes the place of those it covers.
    Window w;
    Window *most = nullptr;
    for (Window &kept : m_windows) {
        const QDateTime shareFrom = std::max(from, kept.from);
        const QDateTime shareTo = std::min(to, kept.to);
        if (shareFrom >= shareTo || kept.byPath.isEmpty()) continue;
        if (!most || w.seedFrom.msecsTo(w.seedTo) < shareFrom.msecsTo(shareTo)) {
            most = &kept;
            w.seedFrom = shareFrom;
            w.seedTo = shareTo;
        }
    }
    if (most) w.seed = most->byPath;
    // A named main window stays until it is named no more, also inside a wider other window.
    m_windows.removeIf([&](const Window &covered) {
        return from <= covered.from && covered.to <= to && (main || !covered.main);
    });
    // The main windows named before go (the instances the new one needs of them are in its seed until
    // its files are read).
    if (main) dropUnnamed();
    const bool anyNamed = !namedNow.isEmpty();
    const auto othersKept = [&] {
        return std::count_if(m_windows.cbegin(), m_windows.cend(), [](const Window &k) { return !k.main; });
    };
    // Other windows come and go (a grid's months, a search year): the least used ones make room.
    const qsizetype othersMax = anyNamed ? otherKept : keptWithoutMains;
    while (!main && othersKept() >= othersMax) {
        const auto oldest =
            std::min_element(m_windows.begin(), m_windows.end(), [](const Window &a, const Window &b) {
                if (a.main != b.main) return b.main; // never a main window
                return a.lastUse < b.lastUse;
            });
        if (oldest->main) break;
        m_windows.erase(oldest);
    }
    w.from = from;
    w.to = to;
    w.lastUse = m_useCount;
    w.main = main;
    m_windows.append(std::move(w));
    return m_windows.last();
}

} // namespace tessel::calendar
