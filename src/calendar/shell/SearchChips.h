#pragma once

#include "calendar/shell/SearchRules.h"
#include "calendar/shell/SearchScope.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class SearchChip;

// The search sheet's row of scope chips (All, Title, Place, People) sharing the row's width on a
// raised capsule. Tapping a chip calls `onPick` with its scope. Owned by the search view; main thread.
class SearchChips : public QWidget
{
    Q_OBJECT
public:
    explicit SearchChips(std::function<void(SearchScope)> onPick, QWidget *parent = nullptr);

    // Selects `scope`; counts show on every chip whose scope `counts` holds while `active`.
    void show(SearchScope scope, const SearchRules::Counts &counts, bool active);
    [[nodiscard]] SearchChip *chip(SearchScope scope) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<SearchChip *> m_chips;
};

} // namespace tessel::calendar
