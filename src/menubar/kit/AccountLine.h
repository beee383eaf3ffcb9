#pragma once

#include <QWidget>

namespace tessel::menubar {

class CalendarFeed;
class KitLabel;
struct SignIn;

// One line of account status with a coloured dot (the status green while signed in, muted otherwise);
// the text wraps to at most two lines. Follows the feed's sign-in state.
class AccountLine : public QWidget
{
    Q_OBJECT
public:
    explicit AccountLine(CalendarFeed &feed, QWidget *parent = nullptr);
    [[nodiscard]] static QString accountText(const SignIn &signIn);
    // What the sign-in says where no keyring keeps it (no secret service runs): it ends with the program.
    static constexpr const char *memoryOnlyText =
        "This computer has no keyring, so your sign-in lasts only until Tessel Calendar quits.";
    // The button of a Disconnect that waits for the keyring, in the panel and the settings alike.
    static constexpr const char *finishDisconnectText = "Finish Disconnecting";
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool dotIsOk() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CalendarFeed &m_feed;
    KitLabel *m_label = nullptr;
};

} // namespace tessel::menubar
