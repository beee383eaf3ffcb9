#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// What the duplicates card's controls share: Tab reaches them, Return and Enter press them as Space does,
// a click leaves no focus behind, and their focus ring, which the card draws around them clear of their text,
// shows only for focus that came from the keyboard. Main thread.
class DuplicatesControl : public QAbstractButton
{
    Q_OBJECT
public:
    explicit DuplicatesControl(QWidget *parent = nullptr);

    [[nodiscard]] bool keyboardFocused() const { return hasFocus() && m_keyboardFocus; }
    // The ring's frame in this control's coordinates, and its corner radius.
    [[nodiscard]] virtual QRectF ringFrame() const;
    [[nodiscard]] virtual qreal ringRadius() const;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_keyboardFocus = false;
};

} // namespace tessel::calendar
