#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/rules/LocalInstants.h"
#include "calendar/shell/SearchScope.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class BarSearchField;
class BarSearchResults;
class CalendarStore;
class ChromeButton;
class NavCapsule;
class TesselMenu;
class ViewPicker;

// The calendar window's top bar in its wide layout, 52 points high on the window's ground with a
// hairline below: the navigation capsule (previous, Today, next), the invitation badge, the view
// picker, a gap, the search field (or its compact button), the assistant button and the host's own
// trailing view. It measures its width (`barW`) and gives up room in three steps: below 1040 points
// of room the segmented picker leaves the centre for the row, below 860 the field becomes a button
// and the assistant shows its icon only, below 600 the segments become a pill menu. Ctrl+1…5,
// Ctrl+T and Ctrl+F are claimed once through the window's shortcut registry and work in every step.
// The field searches the store's loaded events as the person types and hangs up to nine results
// under itself (see `InlineSearch`). The current view belongs to the host: a control sets it and
// `viewChanged` tells the host. Built by the home view; main thread.
class WideBar : public QWidget
{
    Q_OBJECT
public:
    struct View
    {
        QString id;
        QString label;
        QString key;
    };
    struct Actions
    {
        std::function<void()> onPrev;
        std::function<void()> onNext;
        std::function<void()> onToday;
        std::function<void()> onBadge;
        std::function<void()> onSearch;
        std::function<void(const Occurrence &)> onPick;
        std::function<void(const QString &)> onSearchAll;
        // Without it there is no assistant button.
        std::function<void()> onAsk;
    };

    static constexpr int barHeight = 52;
    static constexpr int padding = 14;
    static constexpr int spacing = 10;
    static constexpr double tightRoom = 1040;
    static constexpr double buttonRoom = 860;
    static constexpr double narrowRoom = 600;
    static constexpr int pillMenuWidth = 190;
    static constexpr int resultsDrop = 38;
    // The narrowest the search field gets when the picker's row needs its room.
    static constexpr int minFieldWidth = 140;

    // Day, Week, Month, Quarter, Year with the keys 1 to 5 (used with Ctrl).
    [[nodiscard]] static const QList<View> &views();

    WideBar(CalendarStore &store, const QString &view, int badge, Actions actions, double leadingInset = 0,
            double trailingInset = 0, QWidget *more = nullptr, QWidget *parent = nullptr);
    ~WideBar() override;

    [[nodiscard]] QString view() const { return m_view; }
    // The host's change of view (no `viewChanged`).
    void setView(const QString &view);
    [[nodiscard]] int badge() const { return m_badge; }
    void setBadge(int badge);
    void setInsets(double leading, double trailing);

    // The word for one step: "day", "month", "quarter", "year", else "week".
    [[nodiscard]] QString unit() const;
    [[nodiscard]] double barW() const { return m_barW; }
    [[nodiscard]] double room() const { return m_barW - m_leadingInset - m_trailingInset; }
    [[nodiscard]] bool tight() const { return m_barW > 0 && room() < tightRoom; }
    [[nodiscard]] bool searchAsButton() const { return m_barW > 0 && room() < buttonRoom; }
    [[nodiscard]] bool narrow() const { return m_barW > 0 && room() < narrowRoom; }

    [[nodiscard]] QString query() const;
    void setQuery(const QString &query);
    [[nodiscard]] SearchScope scope() const { return m_scope; }
    [[nodiscard]] bool searchFocused() const;
    // The first `limit` matches of the query over the store's loaded events (all without one), in order.
    [[nodiscard]] QList<Occurrence> matches(qsizetype limit = -1) const;
    // A result was chosen: the query empties, the field lets go of the focus, the host hears of it.
    void choose(const Occurrence &occurrence);
    // Whether the results panel is showing.
    [[nodiscard]] bool resultsShown() const;

    [[nodiscard]] NavCapsule *nav() const { return m_nav; }
    [[nodiscard]] ChromeButton *badgeButton() const { return m_badgeButton; }
    [[nodiscard]] ViewPicker *segmented() const { return m_segmented; }
    [[nodiscard]] TesselMenu *pill() const { return m_pill; }
    [[nodiscard]] ChromeButton *pillFace() const { return m_pillFace; }
    [[nodiscard]] BarSearchField *searchField() const { return m_field; }
    [[nodiscard]] ChromeButton *searchButton() const { return m_searchButton; }
    [[nodiscard]] ChromeButton *tiverisButton() const { return m_tiveris; }
    [[nodiscard]] BarSearchResults *results() const;

    [[nodiscard]] QSize sizeHint() const override { return {1200, barHeight}; }

signals:
    // A control of the bar chose a view.
    void viewChanged(const QString &view);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void pickView(const QString &view);
    void showView();
    void showBadge();
    void relayout();
    void claimKeys();
    void pickScope(SearchScope scope);
    void seeAll();
    void escape();
    void submit();
    void updateResults();
    void focusField();

    CalendarStore &m_store;
    Actions m_actions;
    QString m_view;
    int m_badge = 0;
    double m_leadingInset = 0;
    double m_trailingInset = 0;
    double m_barW = 0;
    SearchScope m_scope;
    // The local wall clocks the matches read, kept from one keystroke to the next.
    mutable LocalInstants m_instants;
    bool m_shown = false;
    QPointer<QWidget> m_claimedIn;

    NavCapsule *m_nav;
    ChromeButton *m_badgeButton;
    ViewPicker *m_segmented;
    ChromeButton *m_pillFace;
    TesselMenu *m_pill;
    BarSearchField *m_field;
    ChromeButton *m_searchButton;
    ChromeButton *m_tiveris = nullptr;
    QPointer<QWidget> m_more;
    QPointer<QWidget> m_results;
};

} // namespace tessel::calendar
