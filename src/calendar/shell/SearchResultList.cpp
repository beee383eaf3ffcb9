/*
 * Builds a fresh column of day headers and result rows for each new set of days and swaps it into
 * the scroll area whole, rather than updating widgets in place. Each row carries its own
 * occurrence to the pick callback. The header and row lists point into the current column, so
 * pointers taken from them last only until the next setDays().
 */
#include "calendar/shell/SearchResultList.h"

#include "calendar/shell/SearchDayHeader.h"
#include "calendar/shell/SearchResultRow.h"
#include "kits/diagnostics/Usage.h"

#include <QVBoxLayout>

namespace tessel::calendar {

namespace {
constexpr int listSide = 16;
constexpr int listSectionGap = 18;
constexpr int listHeaderGap = 6;
} // namespace

SearchResultList::SearchResultList(Pick onPick, QWidget *parent)
    : QScrollArea(parent), m_onPick(std::move(onPick))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

void SearchResultList::setDays(const QList<SearchDay> &days, const PersonOf &personOf, const QDateTime &now)
{
    m_headers.clear();
    m_rows.clear();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(listSide, 8, listSide, 16);
    column->setSpacing(0);
    for (qsizetype i = 0; i < days.size(); ++i) {
        const SearchDay &day = days[i];
        // "Earlier" stands on the first ended day: a past section that opens the list or follows a coming
        // one.
        const bool earlier = day.past && (i == 0 || !days[i - 1].past);
        if (i > 0) column->addSpacing(listSectionGap);
        auto *header = new SearchDayHeader(day.day, earlier, i == 0 ? 0 : 6, now, content);
        column->addWidget(header);
        column->addSpacing(listHeaderGap);
        m_headers.append(header);
        for (qsizetype j = 0; j < day.items.size(); ++j) {
            const Occurrence &occurrence = day.items[j];
            auto *row =
                new SearchResultRow(occurrence, personOf ? personOf(occurrence) : std::nullopt, content);
            // A day with a single item is first and last at once, so its card is rounded at both
            // ends.
            row->setPlace(j == 0, j == day.items.size() - 1);
            // The occurrence is captured by value because the row outlives `days`, which is only
            // borrowed for this call.
            connect(row, &QAbstractButton::clicked, this, [this, occurrence] {
                Usage::record(Usage::Feature::searchResult);
                if (m_onPick) m_onPick(occurrence);
            });
            column->addWidget(row);
            m_rows.append(row);
        }
    }
    column->addStretch(1);
    // setWidget() deletes the widget it replaces at once. Taking the old one out first and
    // deleting it later keeps a row alive while its own click handler leads here.
    QWidget *old = takeWidget();
    setWidget(content);
    // The scroll area fills its widget; the sheet's own ground shows through instead.
    content->setAutoFillBackground(false);
    if (old) old->deleteLater();
}

} // namespace tessel::calendar
