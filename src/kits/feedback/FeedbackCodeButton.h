#pragma once

#include <QAbstractButton>

namespace tessel {

// The sent view's reference code on a capsule, with a copy symbol that turns into a check mark while
// the code was just copied. Its accessible name is "Copy reference code " and the code. Main thread.
class FeedbackCodeButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FeedbackCodeButton(QWidget *parent = nullptr);

    void setCode(const QString &code);
    void setCopied(bool copied);
    [[nodiscard]] bool copied() const { return m_copied; }
    // "checkmark" while copied, else "doc.on.doc".
    [[nodiscard]] QString symbolName() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Focus shows only when it came from the keyboard, not when a window hands out its first focus.
    bool m_keyboardFocus = false;
    [[nodiscard]] QFont codeFont() const;
    [[nodiscard]] double symbolSize() const;

    bool m_copied = false;
};

} // namespace tessel
