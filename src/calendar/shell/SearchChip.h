#pragma once

#include "calendar/shell/SearchScope.h"

#include <QAbstractButton>

#include <optional>

namespace tessel::calendar {

// One scope chip of the search sheet: the scope's label and, while the query has words and the
// counts have come, its count in fixed-width digits; the selected chip sits on the soft accent
// capsule. Its whole capsule takes clicks. Owned by the chip row; main thread.
class SearchChip : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minHeight = 44;

    explicit SearchChip(SearchScope scope, QWidget *parent = nullptr);

    [[nodiscard]] SearchScope scope() const { return m_scope; }
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] std::optional<int> count() const { return m_count; }
    // The selection and the count to show (none while the query has no words or nothing has come).
    void show(bool selected, std::optional<int> count, bool active);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SearchScope m_scope;
    bool m_selected = false;
    std::optional<int> m_count;
};

} // namespace tessel::calendar
