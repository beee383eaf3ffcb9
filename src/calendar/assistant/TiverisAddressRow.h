#pragma once

#include "calendar/assistant/AddressSuggestion.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace tessel::calendar {

class TiverisButton;

// What the event card shows under a place when the assistant has something to say about it: a found
// address ("Tiveris found the address", the address, "Not this", "Copy" and "Use this address", or
// "Open in Maps" where the event may not be written), or, once an address was written, "Added by
// Tiveris" with "Undo". It holds no state and does nothing itself: each button calls only its action,
// and an action not given does nothing. The address wraps over as many lines as it needs and can be
// selected. One accessible group. Main thread.
class TiverisAddressRow : public QWidget
{
    Q_OBJECT
public:
    struct Setup
    {
        std::optional<AddressSuggest::Suggestion> suggestion;
        std::optional<QString> appliedOriginal;
        bool canWrite = false;
        std::function<void()> onUse;
        std::function<void()> onMaps;
        std::function<void()> onCopy;
        std::function<void()> onDismiss;
        std::function<void()> onUndo;
    };
    enum class State { empty, found, applied };

    explicit TiverisAddressRow(Setup setup, QWidget *parent = nullptr);

    [[nodiscard]] State state() const { return m_state; }
    // The buttons in their order, and the heading and address labels (null where the state has none).
    [[nodiscard]] QList<TiverisButton *> buttons() const { return m_buttons; }
    [[nodiscard]] QLabel *heading() const { return m_heading; }
    [[nodiscard]] QLabel *addressLabel() const { return m_address; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

private:
    TiverisButton *button(const QString &title, bool primary, std::function<void()> action);

    Setup m_setup;
    State m_state = State::empty;
    QList<TiverisButton *> m_buttons;
    QLabel *m_heading = nullptr;
    QLabel *m_address = nullptr;
};

} // namespace tessel::calendar
