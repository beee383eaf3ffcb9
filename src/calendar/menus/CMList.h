#pragma once

#include "calendar/menus/CMItem.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollBar;

namespace tessel::calendar {

class CMPopover;

// The open panel of a menu: its sections of rows at the width asked for (wider where a row would be
// cut, as far as the screen allows), the row under the pointer or the
// arrow keys lit, one submenu open at a time beside its row, a pick that closes the menu first and
// runs the row's action on a later turn of the loop, and Escape that closes the whole menu from any
// depth. Down and up step through the enabled rows and wrap; right opens the lit row's submenu;
// Return picks the lit row; those keys and Escape never reach the window behind. More than 12 rows
// scroll in a 348-point panel that opens on the first checked row. Made each time its popup opens,
// so every opening starts with nothing lit; main thread.
class CMList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 28;
    static constexpr int padding = 6;
    static constexpr int separatorHeight = 11; // 5 above, the 1-point line, 5 below
    static constexpr int maxRows = 12;
    static constexpr int scrollHeight = 348;

    CMList(const QList<CMItem::Section> &sections, int width, std::function<void()> close,
           QWidget *parent = nullptr);
    ~CMList() override;

    [[nodiscard]] const QList<CMItem::Section> &sections() const { return m_sections; }
    // The list's own rows, every section in order; submenu rows are not part of it.
    [[nodiscard]] QList<CMItem> flat() const;
    [[nodiscard]] std::optional<QString> hover() const { return m_hover; }
    [[nodiscard]] std::optional<QString> sub() const { return m_sub; }
    // The open submenu's list, or null.
    [[nodiscard]] CMList *submenu() const;
    [[nodiscard]] CMPopover *submenuPopover() const;

    [[nodiscard]] bool scrolls() const;
    [[nodiscard]] int contentHeight() const { return m_contentHeight; }
    [[nodiscard]] int scrollOffset() const;
    // The rectangle of the first row with `id`, in this widget's coordinates (scrolled).
    [[nodiscard]] QRect rowRect(const QString &id) const;
    // The y of each separator line in content coordinates, top to bottom.
    [[nodiscard]] QList<int> separatorLines() const;

    // The first row with `id`'s title as the list draws it: whole, or cut with an ellipsis.
    [[nodiscard]] QString shownTitle(const QString &id) const;
    // The list's width now.
    [[nodiscard]] int listWidth() const { return m_width; }

    // What accessibility reads for a row: the title, ", selected" when checked, ", " and the badge.
    [[nodiscard]] static QString accessibleLabel(const CMItem &row);

    // The list's moves, as the pointer and the keys make them.
    void step(int by);
    void pick(const CMItem &row);
    void enter(const QString &id);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry
    {
        bool separator = false;
        int section = 0;
        int index = 0;
        int top = 0; // content coordinates
    };
    void layoutEntries();
    [[nodiscard]] const CMItem &itemOf(const Entry &entry) const;
    [[nodiscard]] int entryAt(const QPoint &at) const;
    void setSub(const std::optional<QString> &id);
    void paintRow(QPainter &painter, const CMItem &row, const QRectF &rect, bool lit, bool dark) const;
    // The room left for a row's title in a row this wide.
    [[nodiscard]] static double titleRoomOf(const CMItem &row, double rowWidth);

    QList<CMItem::Section> m_sections;
    int m_width;
    std::function<void()> m_close;
    std::optional<QString> m_hover;
    std::optional<QString> m_sub;
    QList<Entry> m_entries;
    int m_rows = 0;
    int m_contentHeight = 0;
    int m_pointerEntry = -1;
    int m_pressedEntry = -1;
    bool m_scrolledToChecked = false;
    QScrollBar *m_scroll = nullptr;
    QPointer<CMPopover> m_subPopover;
};

} // namespace tessel::calendar
