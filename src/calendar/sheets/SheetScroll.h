#pragma once

#include <QScrollArea>

namespace tessel::calendar {

// The scrolling body of a sheet: a frameless vertical scroll area on the theme's ground around one
// page that holds the sheet's content. On a screen too small for the sheet (a small window, a large
// scale factor) the content scrolls instead of being squeezed. It reports the page's height for a
// width, so the sheet host sizes the sheet to its content when there is room. Main thread.
class SheetScroll : public QScrollArea
{
    Q_OBJECT
public:
    explicit SheetScroll(QWidget *parent = nullptr);

    [[nodiscard]] QWidget *page() const { return m_page; }

    // Scrolls the sheet that holds `widget` until it shows whole, once its page has made room for it:
    // a line just shown far down a sheet taller than the screen (a refusal) is in sight at once
    // instead of below the fold. Nothing happens outside a sheet's scroll.
    static void reveal(QWidget *widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_page;
};

} // namespace tessel::calendar
