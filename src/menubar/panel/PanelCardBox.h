#pragma once

#include <QWidget>

namespace tessel::menubar {

// The rounded card the agenda's and the timeline's rows sit in: card fill, a thin line round it,
// corners of 12. As wide as it is given, as high as its layout asks.
class PanelCardBox : public QWidget
{
public:
    explicit PanelCardBox(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel::menubar
