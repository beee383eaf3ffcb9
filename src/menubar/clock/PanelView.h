#pragma once

#include <QWidget>

#include <functional>

namespace tessel::menubar {

class AppState;
class CalendarFeed;

// The root view of the tray icon's dropdown panel, built fresh at every opening.
// A placeholder for now: the product's name, the account line and the next few events of the feed,
// with a button that opens the main window; the panel's own views replace it.
class PanelView : public QWidget
{
    Q_OBJECT
public:
    PanelView(CalendarFeed &feed, AppState &state, std::function<void()> close, QWidget *parent = nullptr);

    static constexpr int panelWidth = 340;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_close;
};

} // namespace tessel::menubar
