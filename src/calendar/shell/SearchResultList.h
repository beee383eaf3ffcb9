#pragma once

#include "calendar/shell/SearchRules.h"

#include <QScrollArea>

#include <functional>

namespace tessel::calendar {

class SearchDayHeader;
class SearchResultRow;

// The search sheet's results: one section per day, each headed by its day header ("Earlier" above
// the first ended day only), then the day's rows on one card. A tap on a row counts one
// "search.result" and hands the occurrence to `onPick`; the list itself stays. Owned by the search
// view; main thread.
class SearchResultList : public QScrollArea
{
    Q_OBJECT
public:
    using PersonOf = std::function<std::optional<QString>(const Occurrence &)>;
    using Pick = std::function<void(const Occurrence &)>;

    explicit SearchResultList(Pick onPick, QWidget *parent = nullptr);

    // Shows `days`, relative day names as seen from `now`.
    void setDays(const QList<SearchDay> &days, const PersonOf &personOf, const QDateTime &now);
    [[nodiscard]] QList<SearchDayHeader *> headers() const { return m_headers; }
    [[nodiscard]] QList<SearchResultRow *> rows() const { return m_rows; }

private:
    Pick m_onPick;
    QWidget *m_content = nullptr;
    QList<SearchDayHeader *> m_headers;
    QList<SearchResultRow *> m_rows;
};

} // namespace tessel::calendar
