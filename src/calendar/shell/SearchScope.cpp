/*
 * Turns the search scopes into the strings the program stores and shows, and back again. Saving
 * writes a scope's id to the defaults; reading looks the stored text up among the ids of all cases
 * and falls back to `all`, so a damaged setting never reaches the search.
 */
#include "calendar/shell/SearchScope.h"

#include "platform/Defaults.h"

namespace tessel::calendar {

const QList<SearchScope> &SearchScope::allCases()
{
    static const QList<SearchScope> cases{all, title, place, people};
    return cases;
}

std::optional<SearchScope> SearchScope::fromText(const QString &raw)
{
    for (const SearchScope scope : allCases()) {
        // The comparison is exact: "title" gives the title scope, while "Title", its label,
        // matches nothing.
        if (scope.id() == raw) return scope;
    }
    return std::nullopt;
}

SearchScope SearchScope::saved()
{
    return fromText(Defaults::standard().stringOr(QLatin1String(key), QString())).value_or(all);
}

void SearchScope::setSaved(SearchScope scope)
{
    Defaults::standard().setValue(QLatin1String(key), scope.id());
}

QString SearchScope::id() const
{
    // These strings are the stored format. Renaming one would make a choice saved under the old
    // text read back as `all`.
    switch (m_value) {
    case all:
        return QStringLiteral("all");
    case title:
        return QStringLiteral("title");
    case place:
        return QStringLiteral("place");
    case people:
        return QStringLiteral("people");
    }
    return QStringLiteral("all");
}

QString SearchScope::label() const
{
    switch (m_value) {
    case all:
        return QStringLiteral("All");
    case title:
        return QStringLiteral("Title");
    case place:
        return QStringLiteral("Place");
    case people:
        return QStringLiteral("People");
    }
    return QStringLiteral("All");
}

QString SearchScope::noun() const
{
    switch (m_value) {
    case all:
        return QStringLiteral("any event");
    case title:
        return QStringLiteral("an event title");
    case place:
        return QStringLiteral("an event place");
    case people:
        return QStringLiteral("the people invited");
    }
    return QStringLiteral("any event");
}

} // namespace tessel::calendar
