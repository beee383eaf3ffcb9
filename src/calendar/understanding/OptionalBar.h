#pragma once

#include <QWidget>

#include <functional>

namespace tessel::calendar {

class OptionalBarButton;

// The bar at the foot of an optional event's card: "Not interested" and "Add to my calendar", sharing
// the row's width, on the window's translucent ground under a 1-pixel `line`. Add is the default
// button (Return takes it). Each press calls its action once; the bar itself changes nothing. Owned
// by the card; main thread.
class OptionalBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *accessibleTitle = "Optional event: add it, or not interested";
    static constexpr const char *passTitle = "Not interested";
    static constexpr const char *addTitle = "Add to my calendar";
    static constexpr const char *passHint = "Takes it off your calendar. Undo is available.";
    static constexpr const char *addHint = "Puts it on your own calendar as busy. Undo is available.";

    OptionalBar(std::function<void()> onPass, std::function<void()> onAdd, QWidget *parent = nullptr);

    [[nodiscard]] OptionalBarButton *passButton() const { return m_pass; }
    [[nodiscard]] OptionalBarButton *addButton() const { return m_add; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    OptionalBarButton *m_pass;
    OptionalBarButton *m_add;
};

} // namespace tessel::calendar
