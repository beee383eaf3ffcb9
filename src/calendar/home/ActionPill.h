#pragma once

#include <QWidget>

#include <functional>

namespace tessel::calendar {

class PillButton;

// The bottom bar's action pill: Ask AI, Search and Add an event as icon buttons with hairlines
// between them, on a translucent capsule of the theme's card colour with a hairline edge and a soft
// shadow. Owned by the bottom bar; main thread.
class ActionPill : public QWidget
{
    Q_OBJECT
public:
    static constexpr int dividerHeight = 24;
    static constexpr int shadowRoom = 14; // room around the capsule for its shadow

    ActionPill(std::function<void()> onAsk, std::function<void()> onSearch, std::function<void()> onAdd,
               QWidget *parent = nullptr);
    [[nodiscard]] PillButton *button(int index) const;
    // The capsule inside the widget (the rest is its shadow's room).
    [[nodiscard]] QRect capsule() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<PillButton *> m_buttons;
};

} // namespace tessel::calendar
