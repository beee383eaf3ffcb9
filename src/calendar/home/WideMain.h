#pragma once

#include <QDate>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace tessel::calendar {

class HomeState;
class LandscapeGrid;
class MonthBoard;
class MonthBoardHeader;
class SlidePager;
class TrackpadPager;
class YearView;

// The wide layout's content for the scope "wide.view" names: the day grid ("day"), the month board
// one month a page ("month") or thirteen weeks three months a page ("quarter") under the weekday
// names, the year view ("year", paged by a sideways trackpad swipe), and the seven-day week grid for
// any other value. Opening an event selects it, a day on the board shows that day, a day of the
// year view shows its week; the content follows the focus, and a change of scope or of the first
// weekday builds it again. Owned by the wide layout; main thread.
class WideMain : public QWidget
{
    Q_OBJECT
public:
    explicit WideMain(HomeState &state, QWidget *parent = nullptr);

    // The scope now built: "day", "week", "month", "quarter" or "year".
    [[nodiscard]] QString scope() const { return m_scope; }
    [[nodiscard]] QWidget *content() const { return m_content; }
    // Each part of the content, null where the scope has none.
    [[nodiscard]] LandscapeGrid *grid() const;
    [[nodiscard]] MonthBoardHeader *boardHeader() const;
    [[nodiscard]] SlidePager *pager() const;
    // The board on the pager's resting page.
    [[nodiscard]] MonthBoard *board() const;
    [[nodiscard]] YearView *yearView() const;
    [[nodiscard]] TrackpadPager *yearSwipes() const;

    // Months on one board page: 3 for the quarter, else 1.
    [[nodiscard]] static int monthsPerPage(const QString &scope);
    // What keys the board's pages: the first of the month holding `focus`.
    [[nodiscard]] static QDate keyMonth(const QDate &focus);
    // The pager's content identity, "months|first weekday": the pages are built again when it changes.
    [[nodiscard]] static QString contentID(int monthsPerPage, int firstWeekday);

private:
    void build();
    void followFocus();
    [[nodiscard]] QWidget *makeGrid(bool day);
    [[nodiscard]] QWidget *makeBoard(bool quarter);
    [[nodiscard]] QWidget *makeYear();
    [[nodiscard]] QDate focusDay() const;

    HomeState &m_state;
    QString m_scope;
    QPointer<QWidget> m_content;
    QPointer<LandscapeGrid> m_grid;
    QPointer<MonthBoardHeader> m_boardHeader;
    QPointer<SlidePager> m_pager;
    QPointer<YearView> m_year;
    QPointer<TrackpadPager> m_yearSwipes;
};

} // namespace tessel::calendar
