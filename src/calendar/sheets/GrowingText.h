#pragma once

#include "platform/DynamicColor.h"

#include <QPlainTextEdit>

#include <functional>

namespace tessel::calendar {

// A text field of the event sheets that grows downwards with its text, from `minLines` to
// `maxLines` lines (then it scrolls), plain text only, with a placeholder in the theme's muted colour
// and either no border or a rounded one. Tab leaves it. With a Return action Return runs that action
// and Shift+Return breaks the line; without one Return breaks the line. Main thread.
class GrowingText : public QPlainTextEdit
{
    Q_OBJECT
public:
    GrowingText(const QString &placeholder, const QFont &font, const DynamicColor &ink, int minLines,
                int maxLines, bool bordered, QWidget *parent = nullptr);

    void setReturnAction(std::function<void()> action) { m_onReturn = std::move(action); }
    [[nodiscard]] QString text() const { return toPlainText(); }
    void setText(const QString &text);
    // The lines the text takes at the field's width.
    [[nodiscard]] int lineCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void applyColours();
    void fit();
    [[nodiscard]] int heightFor(int lines) const;

    DynamicColor m_ink;
    int m_minLines;
    int m_maxLines;
    bool m_bordered;
    int m_height = 0;
    std::function<void()> m_onReturn;
};

} // namespace tessel::calendar
