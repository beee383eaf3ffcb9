#pragma once

#include "calendar/model/Occurrence.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class BarResultRow;
class ChromeButton;
class ChromeText;

// The panel that hangs under the top bar's search field: up to nine result rows and, when the host
// offers it, "See all results"; with no match, "Nothing matches “<query>” in the weeks around today."
// A 340-point card with rounded corners, a hairline edge and a soft shadow, laid over the window's
// content as a child of the window, so the field keeps the keyboard focus and a render of the window
// includes it. Made and placed by the top bar; main thread.
class BarSearchResults : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 340;
    // Room around the card for its shadow.
    static constexpr int shadow = 20;

    BarSearchResults(std::function<void(const Occurrence &)> onPick, std::function<void()> onSeeAll,
                     QWidget *parent = nullptr);

    // The rows to show (already cut to nine), the query as typed and whether "See all results" is offered.
    void show(const QList<Occurrence> &shown, const QString &query, bool seeAll);
    // Places the card with its top trailing corner at `topRight` (in the parent's coordinates).
    void place(const QPoint &topRight);

    [[nodiscard]] QList<BarResultRow *> rows() const { return m_rows; }
    [[nodiscard]] ChromeButton *seeAllButton() const { return m_seeAll; }
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QRect card() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    std::function<void(const Occurrence &)> m_onPick;
    std::function<void()> m_onSeeAll;
    QList<Occurrence> m_shown;
    QString m_query;
    bool m_offerSeeAll = false;
    QWidget *m_column;
    ChromeText *m_empty;
    QList<BarResultRow *> m_rows;
    ChromeButton *m_seeAll;
};

} // namespace tessel::calendar
