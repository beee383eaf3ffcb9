#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tessel::calendar {

// What a search reads of an event: any of its text, its title, its place or the people invited. The
// full search and the top bar's inline search share the choice, saved under "search.scope"; nothing
// watches the key, so a saved choice reaches the next search view and the next top bar, never one
// already shown. A plain value; the saved choice is read and written on the main thread.
class SearchScope
{
public:
    enum Value { all, title, place, people };

    static constexpr const char *key = "search.scope";

    constexpr SearchScope(Value value = all) : m_value(value) {}

    // The four scopes in chip and counting order: All, Title, Place, People.
    [[nodiscard]] static const QList<SearchScope> &allCases();
    // The scope a raw value names, or none.
    [[nodiscard]] static std::optional<SearchScope> fromText(const QString &raw);
    // The stored choice; a missing value or one that names no scope reads as `all`.
    [[nodiscard]] static SearchScope saved();
    static void setSaved(SearchScope scope);

    [[nodiscard]] constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }
    // The raw value, which is also its id: "all", "title", "place", "people".
    [[nodiscard]] QString id() const;
    // "All", "Title", "Place", "People".
    [[nodiscard]] QString label() const;
    // "any event", "an event title", "an event place", "the people invited".
    [[nodiscard]] QString noun() const;

private:
    Value m_value;
};

inline size_t qHash(SearchScope scope, size_t seed = 0)
{
    return ::qHash(int(scope.value()), seed);
}

} // namespace tessel::calendar
