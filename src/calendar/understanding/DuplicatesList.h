#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace tessel::calendar {

// The duplicates card's list: its pair rows and the more-or-fewer button, 8 apart, in a scroll view
// without a frame. The card places it and gives it the height left under the header; when the pairs
// need more, the list scrolls (the wheel, the scroll bar, the keyboard). When the keyboard comes to
// one of its controls, the list scrolls that control's pair into view whole, or the control alone
// where the pair is taller than the view. Made by the card; main thread.
class DuplicatesList : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int spacing = 8;
    // Room kept around a control the keyboard comes to: the focus ring the card draws around it.
    static constexpr int ringRoom = 4;

    // A row or button of the list, and how it stands across the list's width.
    struct Item
    {
        QWidget *widget = nullptr;
        Qt::Alignment alignment;
    };

    explicit DuplicatesList(QWidget *parent = nullptr);

    // Makes the list `items`, in that order, shown at once: each an item the list holds now or one made
    // with `body()` as its parent. Those it holds and `items` leaves out go after the current event (one
    // may be the sender of a click). Items it keeps in their order stay where they stand, with what the
    // layout knows of their heights, and new ones show together: folding one of hundreds of rows, or
    // listing hundreds more, lays the list out once, not once per row.
    void setItems(const QList<Item> &items);
    // Takes every item out, as `setItems` with none.
    void clear();
    [[nodiscard]] QList<QWidget *> items() const;
    // The height the items need at `width`, whole.
    [[nodiscard]] int fullHeight(int width) const;
    // Sets the list's rectangle in its parent and lays the items out in it, scrolling when they need
    // more height than it has.
    void place(const QRect &frame);
    [[nodiscard]] QWidget *body() const { return m_body; }

protected:
    // Tab within the list: the focus change brings the pair into view (QScrollArea's own following
    // keeps 50 pixels around the control alone).
    bool focusNextPrevChild(bool next) override;

private:
    void showWhole(QWidget *control);

    QWidget *m_body;
    QVBoxLayout *m_column;
};

} // namespace tessel::calendar
