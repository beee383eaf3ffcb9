#pragma once

#include <QAbstractButton>

namespace tessel {

// A row of a settings list that acts: a symbol in the accent and its title, the whole row clickable,
// lightly shaded while hovered or pressed. Its accessible name is the title. Main thread.
class FeedbackRowButton : public QAbstractButton
{
    Q_OBJECT
public:
    FeedbackRowButton(const QString &symbol, const QString &title, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // Focus shows only when it came from the keyboard, not when a window hands out its first focus.
    bool m_keyboardFocus = false;
    QString m_symbol;
    bool m_hovered = false;
};

} // namespace tessel
