#pragma once

#include "calendar/model/Occurrence.h"

#include <QList>
#include <QMetaType>

#include <compare>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace tessel::calendar {

// A published list of occurrences: immutable, and copied by sharing. Each occurrence is held on
// its own and shared too, so a list made from another (one file's events made again, the hidden
// ones left out) copies pointers, not occurrences, and a list handed between threads is never
// copied whole. Reads as a list of `const Occurrence &`; made from a `QList<Occurrence>` where a
// few are built by hand.
class OccurrenceList
{
public:
    using Item = std::shared_ptr<const Occurrence>;
    using Items = std::vector<Item>;

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Occurrence;
        using difference_type = std::ptrdiff_t;
        using pointer = const Occurrence *;
        using reference = const Occurrence &;

        const_iterator() = default;
        explicit const_iterator(Items::const_iterator at) : m_at(at) {}

        reference operator*() const { return **m_at; }
        pointer operator->() const { return m_at->get(); }
        reference operator[](difference_type n) const { return *m_at[n]; }
        // The shared occurrence this stands on.
        [[nodiscard]] const Item &item() const { return *m_at; }

        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_at;
            return was;
        }
        const_iterator &operator--()
        {
            --m_at;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator was = *this;
            --m_at;
            return was;
        }
        const_iterator &operator+=(difference_type n)
        {
            m_at += n;
            return *this;
        }
        const_iterator &operator-=(difference_type n)
        {
            m_at -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return a.m_at - b.m_at;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b)
        {
            return a.m_at <=> b.m_at;
        }

    private:
        Items::const_iterator m_at;
    };
    using iterator = const_iterator;
    using value_type = Occurrence;
    using size_type = qsizetype;
    using const_reference = const Occurrence &;

    OccurrenceList() = default;
    // Each occurrence copied once into its own shared place.
    OccurrenceList(const QList<Occurrence> &list); // NOLINT(google-explicit-constructor): lists built by hand
    OccurrenceList(std::initializer_list<Occurrence> list) : OccurrenceList(QList<Occurrence>(list)) {}
    explicit OccurrenceList(Items items);

    [[nodiscard]] qsizetype size() const { return qsizetype(items().size()); }
    [[nodiscard]] qsizetype count() const { return size(); }
    [[nodiscard]] bool isEmpty() const { return items().empty(); }
    [[nodiscard]] const Occurrence &at(qsizetype i) const { return *items()[size_t(i)]; }
    [[nodiscard]] const Occurrence &operator[](qsizetype i) const { return at(i); }
    [[nodiscard]] const Occurrence &first() const { return at(0); }
    [[nodiscard]] const Occurrence &constFirst() const { return at(0); }
    [[nodiscard]] const Occurrence &last() const { return at(size() - 1); }
    [[nodiscard]] const Occurrence &constLast() const { return at(size() - 1); }
    // The shared occurrence at `i`, for a list made from this one.
    [[nodiscard]] const Item &item(qsizetype i) const { return items()[size_t(i)]; }
    [[nodiscard]] const Items &items() const;

    [[nodiscard]] const_iterator begin() const { return const_iterator(items().cbegin()); }
    [[nodiscard]] const_iterator end() const { return const_iterator(items().cend()); }
    [[nodiscard]] const_iterator cbegin() const { return begin(); }
    [[nodiscard]] const_iterator cend() const { return end(); }
    [[nodiscard]] const_iterator constBegin() const { return begin(); }
    [[nodiscard]] const_iterator constEnd() const { return end(); }

    // The occurrences `keep` keeps, in order, shared; the list itself when it keeps all.
    [[nodiscard]] OccurrenceList filtered(const std::function<bool(const Occurrence &)> &keep) const;
    // A copy of every occurrence, for the rare reader that needs a list it can change.
    [[nodiscard]] QList<Occurrence> toList() const;
    // Whether both are the same list, not merely equal ones (a list and its copies).
    [[nodiscard]] bool sameAs(const OccurrenceList &other) const;

    // Equal occurrences in the same order; occurrences both share compare without being read.
    friend bool operator==(const OccurrenceList &a, const OccurrenceList &b);

private:
    std::shared_ptr<const Items> m_items; // none when empty
};

} // namespace tessel::calendar

Q_DECLARE_METATYPE(tessel::calendar::OccurrenceList)
