#pragma once

#include <QWidget>

class QPainter;

namespace tessel {

// The four-colour Google mark of the sign-in chooser's Google row, drawn from its 48-unit design in the
// widget's top-left square (a wider or taller widget leaves the spare space right or below). Decoration
// only: assistive technology skips it. Main thread.
class GoogleGMark : public QWidget
{
    Q_OBJECT
public:
    explicit GoogleGMark(QWidget *parent = nullptr);

    // Draws the mark in the top-left square of `box`, at the smaller side over 48 units.
    static void paint(QPainter &painter, const QRectF &box);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel
