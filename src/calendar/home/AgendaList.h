#pragma once

#include "calendar/model/AgendaDay.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointF>
#include <QSet>

#include <optional>

class QLabel;

namespace tessel {
class Spring;
}

namespace tessel::calendar {

class HomeState;

// The agenda: a lazy vertical list of the home view's days, each a header, the day's banners, its event
// rows (with the now line on today) or a bare-day card, followed by a clear spacer a screen high. A day
// with more than `bannerFold` banners shows the first few and a "+N more" row that shows the rest; its
// banners stand in strips of at most `bannerChunk`, each a row of its own, so a day of thousands of
// all-day events makes widgets for what is near the view only. Row widgets are made only near the view and
// dropped when far; their heights are kept by row id, and whatever row is at the top stays in place when
// the list is rebuilt or rows are measured. It scrolls to a row id so that a unit point of the row meets
// the same point of the view, reports the person's own scrolling (wheel, scroll bar, keys), the scroll
// targets in view (at least 1% of their height) and whether the now line is at least half in view, and
// asks for more days as the first and last headers come into view. A touch or touchpad pull past the top
// refreshes. Today's duplicates card is never taller than the list's sight (its view less what lies over
// its foot); its rows scroll under its header. A scroll to the now line without motion is the list
// opening on it (at launch, or shown again): until the person scrolls or another scroll is asked for,
// the list keeps the now line at its anchor, but never lower than the top of today's duplicates card, so
// the card shows whole however late it comes or grows.
//
// A view over the home view's state, which owns every field it reads and writes; made by the
// portrait layout; main thread.
class AgendaList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // One row of the list: what it shows (its day's place in the list aside, which moves as days come
    // and go above it).
    struct Item
    {
        enum class Kind { header, offer, duplicates, banners, more, event, now, empty, spacer };
        Kind kind = Kind::spacer;
        QString id;
        int day = -1;
        std::shared_ptr<const Occurrence> event; // an event row's, shared with its agenda row
        bool today = false;                      // a header's
        QList<Occurrence> banners;               // a banner strip's
        qsizetype more = 0;                      // a "more" row's: the banners it stands for
        // An event row's, on its series' first row of a day the series starts more often than the
        // list shows: how many of the day's starts are not shown (else 0).
        qint64 unshown = 0;
        // An event row's occurrence; an empty one for other rows.
        [[nodiscard]] const Occurrence &occurrence() const
        {
            static const Occurrence none;
            return event ? *event : none;
        }
        // Whether the row is a scroll target, seen by the visibility report.
        [[nodiscard]] bool target() const;
        bool operator==(const Item &other) const
        {
            return kind == other.kind && id == other.id &&
                   (event == other.event || occurrence() == other.occurrence()) && today == other.today &&
                   banners == other.banners && more == other.more && unshown == other.unshown;
        }
    };

    static constexpr int spacerMin = 96;
    // A day shows all its banners up to this many; past it, one fewer and the "+N more" row.
    static constexpr int bannerFold = 4;
    // The most banners one strip row holds.
    static constexpr int bannerChunk = 12;
    static constexpr qreal visibleShare = 0.01;
    static constexpr qreal nowShare = 0.5;
    static constexpr int pullDistance = 64;
    static constexpr int duplicatesPad = 4;
    // The heights a day's header, the now line and an event row are taken for before they are measured.
    static constexpr int headerEstimate = 60;
    static constexpr int nowEstimate = 26;
    static constexpr int eventEstimate = 56;
    // What the list needs in sight, at the least, to show today's header and a row under it, with the
    // now line among them.
    static constexpr int leastSight = headerEstimate + nowEstimate + eventEstimate;

    explicit AgendaList(HomeState &state, QWidget *parent = nullptr);
    ~AgendaList() override;

    // The rows for a list of days, in order; the days keyed in `open` show all their banners.
    [[nodiscard]] static QList<Item> items(const QList<AgendaDay> &days, const QSet<QString> &open = {});
    [[nodiscard]] const QList<Item> &rows() const { return m_items; }

    // Scrolls so that `anchor` of the row `id` meets `anchor` of the view; kept until the list has a
    // size and the row, and dropped by the next request.
    void scrollTo(const QString &id, QPointF anchor, bool animated);

    // How far up from its foot something laid over the list (the portrait layout's bottom bar) hides its
    // rows.
    void setFootCover(int cover);

    [[nodiscard]] int offset() const;
    // A row's top in the content, none when it is not listed.
    [[nodiscard]] std::optional<int> rowTop(const QString &id) const;
    // The widget made for a row, none while it is far from the view.
    [[nodiscard]] QWidget *rowWidget(const QString &id) const;
    // The widgets made now, in the rows' order.
    [[nodiscard]] QList<QWidget *> madeRows() const;
    [[nodiscard]] QStringList visibleIDs() const { return m_visible; }
    [[nodiscard]] bool refreshing() const { return m_refreshing; }
    // The height the rows take, spacer included.
    [[nodiscard]] int contentHeight() const;

signals:
    // The row widgets were made, dropped or moved: a scroll, a rebuild, a new size.
    void rowsLaidOut();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void layoutRows();
    void report();
    void applyPending();
    void setOffset(int offset);
    void recomputeTops();
    [[nodiscard]] QWidget *make(const Item &item);
    [[nodiscard]] int estimate(const Item &item) const;
    [[nodiscard]] int measure(QWidget *widget, const Item &item) const;
    [[nodiscard]] int indexOf(const QString &id) const;
    // The first row whose bottom may lie at or below `y`: the rows above it all end above `y`.
    [[nodiscard]] int firstFrom(int y) const;
    [[nodiscard]] int targetOffset(int index, QPointF anchor) const;
    // The row whose place on screen a relayout keeps: the pending target, else the first in view.
    [[nodiscard]] std::optional<std::pair<QString, int>> anchorRow() const;
    void holdAnchor(const std::optional<std::pair<QString, int>> &anchor);
    // Where the list stands while it opens on the now line; none when it is not opening or has no now
    // line.
    [[nodiscard]] std::optional<int> openingOffset() const;
    // Keeps the opening's place, else the anchor row's, after the rows' tops moved.
    void keepPlace(const std::optional<std::pair<QString, int>> &anchor);
    // Gives today's duplicates card, where it is made, the list's sight as its greatest height.
    void boundCard();
    void startPull(int delta);
    // The "+N more" row of a day was pressed: the day shows all its banners, and a keyboard press
    // goes on at the first of those it had left out.
    void openDay(const QString &key, bool focused);

    HomeState &m_state;
    QList<AgendaDay> m_days;
    QList<Item> m_items;
    QHash<QString, int> m_index; // row id -> place in m_items
    QList<int> m_heights;
    QList<int> m_tops;
    QHash<QString, std::pair<int, int>> m_measured; // id -> (width, height)
    QHash<QString, QWidget *> m_widgets;
    QHash<QString, Item> m_made; // what each widget was made for
    QStringList m_visible;
    std::optional<bool> m_nowVisible;
    QSet<QString> m_headersInView;
    QSet<QString> m_openDays; // the days showing all their banners
    struct Pending
    {
        QString id;
        QPointF anchor;
        bool animated = false;
    };
    std::optional<Pending> m_pending;
    std::optional<Pending> m_following; // the target an animated scroll keeps in place
    std::optional<QPointF> m_opening;   // the now line's anchor while the list opens on it
    int m_footCover = 0;
    Spring *m_spring;
    bool m_laying = false;
    bool m_remeasure = false;
    int m_pull = 0;
    bool m_refreshing = false;
    QLabel *m_refresh;
};

} // namespace tessel::calendar
