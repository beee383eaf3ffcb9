#pragma once

#include "menubar/kit/Card.h"

namespace tessel::menubar {

class AppState;
class GoldButton;

// The invitation to turn meeting alerts on, shown above the Alerts page while the account is signed
// in and alerts are off here: a heading, a sentence and two buttons. Each time it comes on screen it
// counts the "shown" step of the "onboarding" funnel.
class TurnOnCard : public KitPanel
{
    Q_OBJECT
public:
    explicit TurnOnCard(AppState &state, QWidget *parent = nullptr);
    [[nodiscard]] GoldButton *turnOnButton() const { return m_turnOn; }
    [[nodiscard]] GoldButton *testButton() const { return m_test; }

    static constexpr const char *title = "Never miss a meeting";
    static constexpr const char *text =
        "A full-screen alert covers every display, over full-screen apps too, a couple of minutes before "
        "each "
        "meeting, with one click to join the call. Your alert rules come from your Tessel Calendar account.";

protected:
    void showEvent(QShowEvent *event) override;

private:
    GoldButton *m_turnOn = nullptr;
    GoldButton *m_test = nullptr;
};

} // namespace tessel::menubar
