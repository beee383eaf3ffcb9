#pragma once

#include <QLayout>
#include <QList>

#include <optional>

namespace tessel::calendar {

// Places its items in rows from left to right at their ideal sizes and starts a new row when the next
// would cross the right edge; `spacing` between neighbours and between rows. An item wider than the
// width gets a row of its own and is not shrunk.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    static constexpr int defaultSpacing = 8;
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = defaultSpacing);
    ~FlowLayout() override;

    // The size for a proposed width (none: no limit).
    [[nodiscard]] QSize sizeFor(std::optional<int> width) const;
    // Where each item goes in a rectangle.
    [[nodiscard]] QList<QRect> places(const QRect &rect) const;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override { return int(m_items.size()); }
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }

private:
    QList<QLayoutItem *> m_items;
};

} // namespace tessel::calendar
