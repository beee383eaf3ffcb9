#pragma once

#include "calendar/understanding/DuplicatesControl.h"

namespace tessel::calendar {

// The foldable duplicates card's header: the "square.on.square" mark, the title (at most two lines
// open, one closed, cut with an ellipsis), a spacer and the chevron; a plain button at least 22 high
// whose accessible name says what a press does. The card extends its tap area 11 above and below and
// draws its focus ring around it, clear of the title. Main thread.
class DuplicatesHeader : public DuplicatesControl
{
    Q_OBJECT
public:
    static constexpr int minHeight = 22;
    static constexpr int spacing = 6;
    static constexpr int minSpacer = 4;
    static constexpr qreal markSize = 11;
    static constexpr qreal chevronSize = 9;
    static constexpr qreal titleSize = 12;

    explicit DuplicatesHeader(QWidget *parent = nullptr);

    // Shows `title` in at most `lines` lines, with the chevron of the open or closed card.
    void set(const QString &title, int lines, bool open);

    [[nodiscard]] int maxLines() const { return m_lines; }
    [[nodiscard]] bool open() const { return m_open; }
    // The title's lines as drawn at the present width.
    [[nodiscard]] QStringList shownLines() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // The ring keeps clear of the title's ends too.
    [[nodiscard]] QRectF ringFrame() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QStringList linesFor(int width) const;
    [[nodiscard]] int titleWidth(int width) const;

    int m_lines = 1;
    bool m_open = false;
};

} // namespace tessel::calendar
