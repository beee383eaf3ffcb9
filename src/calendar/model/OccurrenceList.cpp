/*
 * Builds, filters and compares immutable lists whose occurrences are shared, so a derived list
 * copies pointers only. An empty list holds a null pointer, and items() hides that from readers.
 */
#include "calendar/model/OccurrenceList.h"

namespace tessel::calendar {

OccurrenceList::OccurrenceList(const QList<Occurrence> &list)
{
    if (list.isEmpty()) return;
    Items items;
    items.reserve(size_t(list.size()));
    for (const Occurrence &o : list)
        items.push_back(std::make_shared<const Occurrence>(o));
    m_items = std::make_shared<const Items>(std::move(items));
}

OccurrenceList::OccurrenceList(Items items)
{
    if (!items.empty()) m_items = std::make_shared<const Items>(std::move(items));
}

const OccurrenceList::Items &OccurrenceList::items() const
{
    // Static because a reference to it is returned and must outlive the call.
    static const Items none;
    return m_items ? *m_items : none;
}

OccurrenceList OccurrenceList::filtered(const std::function<bool(const Occurrence &)> &keep) const
{
    const Items &all = items();
    size_t i = 0;
    while (i < all.size() && keep(*all[i]))
        ++i;
    // Returning this list itself allocates nothing and keeps sameAs() true for the result.
    if (i == all.size()) return *this;
    Items out;
    out.reserve(all.size());
    out.insert(out.end(), all.cbegin(), all.cbegin() + std::ptrdiff_t(i));
    // Item i is the first one refused, so it is skipped without asking again; keep runs once for
    // each occurrence.
    for (++i; i < all.size(); ++i)
        if (keep(*all[i])) out.push_back(all[i]);
    return OccurrenceList(std::move(out));
}

QList<Occurrence> OccurrenceList::toList() const
{
    QList<Occurrence> out;
    out.reserve(size());
    for (const Occurrence &o : *this)
        out.append(o);
    return out;
}

bool OccurrenceList::sameAs(const OccurrenceList &other) const
{
    // Compares pointers only; two empty lists made separately also count as the same, both being
    // null.
    return m_items == other.m_items;
}

bool operator==(const OccurrenceList &a, const OccurrenceList &b)
{
    if (a.m_items == b.m_items) return true;
    const OccurrenceList::Items &x = a.items();
    const OccurrenceList::Items &y = b.items();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i] && !(*x[i] == *y[i])) return false;
    return true;
}

} // namespace tessel::calendar
