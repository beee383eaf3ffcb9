#pragma once

#include <QLayout>
#include <QList>

namespace tessel::calendar {

// A layout that places its children left to right in rows and starts a new row when the next child
// would pass the right edge (a child that ends exactly at the edge stays). One spacing between
// neighbours and between rows; rows are top-aligned, as high as their tallest child, never
// stretched; a child wider than the row gets the row's width and a row of its own. Its height follows
// its width; offered no width it lays out for 300. Owned by the widget it lays out; main thread.
class FlowRow : public QLayout
{
public:
    static constexpr int unconstrainedWidth = 300;

    explicit FlowRow(qreal spacing, QWidget *parent = nullptr);
    ~FlowRow() override;

    [[nodiscard]] qreal rowSpacing() const { return m_spacing; }
    // The size the rows need in `width`: always `width` wide.
    [[nodiscard]] QSizeF sizeThatFits(qreal width) const;
    // The top-left corners the children get in `bounds`, in order.
    [[nodiscard]] QList<QRectF> placements(const QRectF &bounds) const;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    qreal m_spacing;
    QList<QLayoutItem *> m_items;
};

} // namespace tessel::calendar
