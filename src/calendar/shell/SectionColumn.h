#pragma once

#include <QLayout>
#include <QList>

namespace tessel::calendar {

// Lays its widgets out top to bottom, each at its own height for the column's width (a hidden one
// takes none) after the gap asked above it, and gives the last one the height left, at least its
// minimum. Its minimum is all of that, so a scroll view around the column's widget grows the widget
// rather than squeeze a section: a fixed grid among them is never cut. It reports no height for width
// of its own: a scroll view would grow its widget to the last widget's preferred height instead of
// its least. Placing happens with Qt's layouts, in the same turn as a section shows. Main thread.
class SectionColumn : public QLayout
{
public:
    explicit SectionColumn(QWidget *parent);
    ~SectionColumn() override;

    // A section, with `gapAbove` pixels above it while it shows.
    void addSection(QWidget *section, int gapAbove = 0);

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Vertical; }
    void setGeometry(const QRect &rect) override;

private:
    // Each section's height at a width, the last one at its least.
    [[nodiscard]] QList<int> heights(int width) const;
    [[nodiscard]] int least(int width) const;
    [[nodiscard]] int width() const;

    QList<QLayoutItem *> m_items;
    QList<int> m_gaps;
};

} // namespace tessel::calendar
