/*
 * Lays out one chip per search scope at equal stretch and keeps pointers to them, so that a later
 * show() can hand each its selection and count. A click only reports the chip's scope through the
 * callback; nothing here moves the selection until show() is called with the new scope.
 */
#include "calendar/shell/SearchChips.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/SearchChip.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tessel::calendar {

SearchChips::SearchChips(std::function<void(SearchScope)> onPick, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    for (const SearchScope scope : SearchScope::allCases()) {
        auto *chip = new SearchChip(scope, this);
        connect(chip, &QAbstractButton::clicked, this, [onPick, scope] {
            if (onPick) onPick(scope);
        });
        row->addWidget(chip, 1);
        m_chips.append(chip);
    }
}

void SearchChips::show(SearchScope scope, const SearchRules::Counts &counts, bool active)
{
    for (SearchChip *chip : std::as_const(m_chips)) {
        std::optional<int> count;
        // A scope missing from the counts gets no number, while a counted 0 is handed on as 0, so
        // the two cases stay distinct.
        if (active && counts.contains(chip->scope())) count = counts.value(chip->scope());
        chip->show(chip->scope() == scope.value(), count, active);
    }
}

SearchChip *SearchChips::chip(SearchScope scope) const
{
    for (SearchChip *chip : m_chips)
        if (chip->scope() == scope.value()) return chip;
    return nullptr;
}

void SearchChips::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ChromePaint::capsule(painter, QRectF(rect()), ChromePaint::color(Theme::raised(), this),
                         ChromePaint::color(Theme::line(), this));
}

} // namespace tessel::calendar
