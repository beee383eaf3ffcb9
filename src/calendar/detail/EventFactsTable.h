#pragma once

#include "calendar/detail/EventFacts.h"

#include <QList>
#include <QTextLayout>
#include <QWidget>

#include <memory>
#include <vector>

namespace tessel::calendar {

// An event's facts as a two-column table: each label in quiet text against the right edge of its
// column, each value in ink beside it, wrapping onto as many lines as it needs. A value's text can be
// selected with the mouse (a double click takes all of it) and copied with the copy shortcut. Its
// height follows its width. Owned by the card; main thread.
class EventFactsTable : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal columnGap = 12;
    static constexpr qreal rowGap = 7;
    static constexpr qreal padY = 12;

    explicit EventFactsTable(QList<EventFacts::Fact> facts = {}, QWidget *parent = nullptr);
    ~EventFactsTable() override;

    [[nodiscard]] const QList<EventFacts::Fact> &facts() const { return m_facts; }
    void setFacts(const QList<EventFacts::Fact> &facts);
    // The selected part of a value; empty when nothing is selected.
    [[nodiscard]] QString selectedText() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // One laid-out row: its top, height and its value's text layout.
    struct Row
    {
        qreal top = 0;
        qreal height = 0;
        std::unique_ptr<QTextLayout> value;
    };
    struct Layout
    {
        qreal width = -1;
        qreal labelWidth = 0;
        qreal height = 0;
        std::vector<Row> rows;
    };
    [[nodiscard]] QFont tableFont() const;
    [[nodiscard]] Layout layoutFor(qreal width) const;
    void relayout();
    // The row and text position under a point of the value column; none outside every value.
    [[nodiscard]] std::optional<std::pair<int, int>> valuePosition(const QPointF &point) const;

    QList<EventFacts::Fact> m_facts;
    Layout m_layout;
    int m_selectionRow = -1;
    int m_selectionAnchor = 0;
    int m_selectionCursor = 0;
};

} // namespace tessel::calendar
