#pragma once

#include "calendar/assistant/AskTurn.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace tessel::calendar {

class TiverisButton;

// One turn of the Ask-AI conversation: the user's words in an accent bubble at the trailing edge
// (at least 48 from the leading edge), and under it the assistant's card with the mark and
// "Tiveris", the reply (selectable) and at most one action: "Open" for a view the home view knows,
// "Review and Add" for an event to add. The button calls `onAction` with the turn, every time.
class AskTurnView : public QWidget
{
    Q_OBJECT
public:
    AskTurnView(const AskTurn &turn, std::function<void(const AskTurn &)> onAction,
                QWidget *parent = nullptr);

    [[nodiscard]] const AskTurn &turn() const { return m_turn; }
    // The action button, or null.
    [[nodiscard]] TiverisButton *action() const { return m_action; }
    [[nodiscard]] QLabel *bubble() const { return m_bubble; }
    [[nodiscard]] QLabel *reply() const { return m_reply; }
    // The title of the turn's action, empty for none.
    [[nodiscard]] static QString actionTitle(const AskTurn &turn);

private:
    AskTurn m_turn;
    TiverisButton *m_action = nullptr;
    QLabel *m_bubble = nullptr;
    QLabel *m_reply = nullptr;
};

} // namespace tessel::calendar
