#pragma once

#include <QLabel>

namespace tessel::calendar {

// One line of plain text that never wraps and never runs past its width: it first shrinks toward
// `minScale` of its font's size, then is cut with an ellipsis at `cut` (the middle keeps both ends of
// an address, the end keeps a place's start). `text()` stays the whole text; the tooltip shows it
// when it is cut. Main thread.
class FittedLine : public QLabel
{
    Q_OBJECT
public:
    FittedLine(const QString &text, Qt::TextElideMode cut, qreal minScale, QWidget *parent = nullptr);

    // What is painted at the present width, and in which font.
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] QFont shownFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Qt::TextElideMode m_cut;
    qreal m_minScale;
};

} // namespace tessel::calendar
