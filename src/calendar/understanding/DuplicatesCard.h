#pragma once

#include "calendar/model/Occurrence.h"
#include "calendar/understanding/Duplicates.h"
#include "platform/Clock.h"
#include "platform/Spring.h"

#include <QDate>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace tessel::calendar {

class DuplicateRow;
class DuplicatesButton;
class DuplicatesHeader;
class DuplicatesList;

// The card that offers to fold the duplicate finder's pairs: a header, one row per pair (the first
// two until the person asks for more) and a more-or-fewer button from three pairs on. The plain card
// (the home view's agenda) is always open; the foldable card (the sidebar) has a header that opens
// and closes it and starts closed. While the finder has no pairs the card is hidden and takes no room,
// so hosts place it unconditionally; the hosts' padding (12 left and right and 8 on top in the
// sidebar, 4 above and below in the agenda) is the card's own margin, so it goes with it.
//
// The card rebuilds its rows whenever the pairs change and its height follows with a spring (response
// 0.5 s, damping fraction 0.85; no motion when the person asked for less). `expanded` and `open`
// belong to the card and survive changes of the pairs. A host that bounds the card's height (its
// maximum height) gets a card no taller: the header stays and the rows and the more-or-fewer button
// scroll in the room under it, following the keyboard. Made by its host; main thread.
class DuplicatesCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int radius = 10;
    static constexpr int padX = 10;
    static constexpr int padShown = 10;
    static constexpr int padClosed = 4;
    static constexpr int spacing = 8;
    static constexpr int headerSpacing = 6;
    static constexpr int headerReach = 11;
    static constexpr int rowsBeforeMore = 2;
    static constexpr qreal markSize = 11;
    static constexpr qreal titleSize = 12;
    static constexpr double springResponse = 0.5;
    static constexpr double springDamping = 0.85;
    static constexpr const char *oneEvent = "This looks like one event";
    static constexpr const char *foldLabel = "Fold the duplicate events";
    static constexpr const char *showFewer = "Show fewer";

    // The plain card.
    explicit DuplicatesCard(QWidget *parent = nullptr);
    // The card with a header that opens and closes it when `folds` is set.
    explicit DuplicatesCard(bool folds, QWidget *parent = nullptr);
    DuplicatesCard(bool folds, Duplicates &finder, QWidget *parent = nullptr);
    ~DuplicatesCard() override;

    // The kept copy's day and time: "Today", "Tomorrow", "Yesterday" or the weekday, short month and
    // day; then ", " and the time range unless the occurrence is all day.
    [[nodiscard]] static QString when(const Occurrence &occurrence, const QDateTime &now = Clock::now());
    // The header's text for the events the pairs show more than once (the pairs of one event's copies
    // are one event), saying how many times: "twice", "300 times", or all told when they are shown
    // unevenly; the closed foldable card says it shorter.
    [[nodiscard]] static QString title(const Duplicates::Shown &shown, bool closed);
    // The foldable header's accessible name.
    [[nodiscard]] static QString headerLabel(const Duplicates::Shown &shown, bool open);
    // The more-or-fewer button's text for `count` pairs.
    [[nodiscard]] static QString moreTitle(qsizetype count, bool expanded);

    [[nodiscard]] bool folds() const { return m_folds; }
    [[nodiscard]] bool isOpen() const { return m_open; }
    [[nodiscard]] bool expanded() const { return m_expanded; }
    // Whether the rows are listed: always for the plain card, when open for the foldable one.
    [[nodiscard]] bool shown() const { return !m_folds || m_open; }
    [[nodiscard]] QMargins hostMargins() const;
    // The card's own rectangle: the widget less the host's padding.
    [[nodiscard]] QRect cardRect() const;

    // What the card shows now (for its hosts' tests and the screenshots).
    [[nodiscard]] DuplicatesHeader *foldingHeader() const { return m_header; }
    [[nodiscard]] QLabel *plainTitle() const { return m_plainTitle; }
    [[nodiscard]] QList<DuplicateRow *> rows() const { return m_rows; }
    [[nodiscard]] DuplicatesButton *moreButton() const { return m_more; }
    [[nodiscard]] QString headerText() const;
    // Whether the card's height is on its way to a new one.
    [[nodiscard]] bool moving() const { return m_animating; }
    // Opens or closes the foldable card; shows all rows or the first two.
    void toggleOpen();
    void toggleExpanded();

    // The least height a host that bounds the card can give it at `width`: the header whole and, while
    // the pairs show, the first of them, with the card's padding and the host's; the rest then scroll
    // under it.
    [[nodiscard]] int leastHeight(int width) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild(bool animate);
    void clearContent();
    void clearHeader();
    void buildHeader(const Duplicates::Shown &shown);
    // Puts the controls in the order of Tab where the card stands in its host, top to bottom.
    void chainControls();
    void placeContent();
    [[nodiscard]] int padV() const { return shown() ? padShown : padClosed; }
    [[nodiscard]] int headerHeight(int width) const;
    // The card's height (less the host's padding) with every row whole, and within the host's bound.
    [[nodiscard]] int contentHeight(int width) const;
    [[nodiscard]] int fittedHeight(int width) const;
    [[nodiscard]] QRect headerReachRect() const;

    QPointer<Duplicates> m_finder;
    bool m_folds = false;
    bool m_open = false;
    bool m_expanded = false;
    QWidget *m_viewport = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_headerLine = nullptr; // the folding header, or the plain card's mark and title
    DuplicatesHeader *m_header = nullptr;
    QLabel *m_plainTitle = nullptr;
    DuplicatesList *m_list = nullptr;
    DuplicatesButton *m_more = nullptr;
    QList<DuplicateRow *> m_rows;
    // The day the rows were made on.
    QDate m_rowsDay;
    Spring m_spring;
    bool m_animating = false;
    double m_height = 0;
    int m_placedHeight = 0;
    bool m_pressInReach = false;
};

} // namespace tessel::calendar
