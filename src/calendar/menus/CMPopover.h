#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace tessel::calendar {

// The frameless popup that holds a menu's list: a card of the theme's `card` colour with a painted
// arrow toward what it belongs to. A menu's panel opens under its label with the arrow on top (above
// the label, arrow below, when the screen has no room under it); a submenu opens beside its row, on
// the right or, at the screen's edge, on the left. It is always kept inside the screen's available
// area, also when its content grows or shrinks while it shows (it is placed again for the same
// anchor). A click outside is the platform's dismissal: the popup hides and says so with `dismissed`.
// Made by the menu or list that opens it and dropped when it closes; main thread.
class CMPopover : public QWidget
{
    Q_OBJECT
public:
    static constexpr int arrow = 8;
    static constexpr int screenMargin = 4;
    static constexpr double cornerRadius = 10.0;

    // Where a popup of `body` size goes for `anchor` (global) inside `screen`: its frame, and the
    // edge of the frame that carries the arrow with the arrow tip's position along that edge.
    struct Placement
    {
        QRect frame;
        Qt::Edge arrowEdge = Qt::TopEdge;
        int arrowAt = 0;
        bool operator==(const Placement &) const = default;
    };
    // `beside` false: under the anchor (or above it); true: right of it (or left of it).
    [[nodiscard]] static Placement place(const QRect &anchor, const QSize &body, const QRect &screen,
                                         bool beside);

    CMPopover(QWidget *content, QWidget *parent = nullptr);

    // Places the popup for `anchor` (global coordinates) and shows it.
    void popUp(const QRect &anchor, bool beside);
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] const Placement &placement() const { return m_placement; }
    // The placed frame's size, so that asking the popup to fit its content keeps it placed.
    QSize sizeHint() const override;

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QPainterPath outline() const;
    // Places the popup for the anchor it was shown for, at its content's present size.
    void reposition();

    QPointer<QWidget> m_content;
    Placement m_placement;
    QRect m_anchor;
    bool m_beside = false;
    bool m_placing = false;
};

} // namespace tessel::calendar
