#pragma once

#include <QWidget>

#include <functional>

namespace tessel::calendar {

class ChromeButton;

// The foot of the sidebar: the Ask AI button (a sparkle in a circle), the host's calendar-set picker
// in the middle and a clear 30-point square that balances the button, so the picker stays centred.
// 48 points high. Owned by the sidebar; main thread.
class SidebarBottomBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 48;
    static constexpr int side = 30;

    SidebarBottomBar(std::function<void()> onAsk, QWidget *picker, QWidget *parent = nullptr);

    [[nodiscard]] ChromeButton *askButton() const { return m_ask; }
    [[nodiscard]] QWidget *picker() const { return m_picker; }
    [[nodiscard]] QWidget *balance() const { return m_balance; }

private:
    ChromeButton *m_ask;
    QWidget *m_picker;
    QWidget *m_balance;
};

} // namespace tessel::calendar
