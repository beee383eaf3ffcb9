// The floor the store benchmarks compare against: a one-thread bare libical parse and expansion of
// the same files over the same window, with nothing kept but a count. Header-only: each
// bench_*.cpp builds alone.
#pragma once

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QTimeZone>

#include <libical/ical.h>

namespace benchfloor {

// Reads, parses and expands every .ics file under `root` for [from, to) on this thread; returns how
// many instances start in the window (as wall clocks in the window's zone, a day either side).
inline long parseAndExpand(const QString &root, const QDateTime &from, const QDateTime &to)
{
    const auto wall = [](const QDateTime &t, int days) {
        const QDateTime local = t.addDays(days);
        icaltimetype v = icaltime_null_time();
        v.year = local.date().year();
        v.month = local.date().month();
        v.day = local.date().day();
        v.hour = local.time().hour();
        v.minute = local.time().minute();
        return v;
    };
    const icaltimetype lo = wall(from, -1);
    const icaltimetype hi = wall(to, 1);
    long instances = 0;
    QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = f.readAll();
        icalcomponent *root = icalparser_parse_string(text.constData());
        if (!root) continue;
        for (icalcomponent *ev = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); ev;
             ev = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
            const icaltimetype start = icalcomponent_get_dtstart(ev);
            icalproperty *rrule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
            if (!rrule) {
                if (icaltime_compare(start, lo) >= 0 && icaltime_compare(start, hi) < 0) ++instances;
                continue;
            }
            icaltimetype plain = start;
            plain.zone = nullptr;
            icalrecur_iterator *r = icalrecur_iterator_new(icalproperty_get_rrule(rrule), plain);
            if (!r) continue;
            for (icaltimetype t = icalrecur_iterator_next(r); !icaltime_is_null_time(t);
                 t = icalrecur_iterator_next(r)) {
                if (icaltime_compare(t, hi) >= 0) break;
                if (icaltime_compare(t, lo) >= 0) ++instances;
            }
            icalrecur_iterator_free(r);
        }
        icalcomponent_free(root);
    }
    return instances;
}

} // namespace benchfloor
