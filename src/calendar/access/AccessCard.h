#pragma once

#include <QWidget>

namespace tessel::calendar {

// A card of an access screen: a rounded rectangle of the theme's card colour with a hairline edge,
// drawn for the window's scheme. What it holds sets its own colours in `applyColors`, which runs again
// whenever the palette changes. Main thread.
class AccessCard : public QWidget
{
    Q_OBJECT
public:
    explicit AccessCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Gives the card's own labels and fields the palette's colours.
    virtual void applyColors() {}
};

} // namespace tessel::calendar
