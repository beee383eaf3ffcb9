/*
 * Sets up a frameless plain text field that reports the same fixed height as its hint and its
 * minimum, leaving the layout to stretch it.
 */
#include "kits/feedback/FeedbackMessageEditor.h"

namespace tessel {

FeedbackMessageEditor::FeedbackMessageEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Tab moves to the next control, so it cannot be typed into the message.
    setTabChangesFocus(true);
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    viewport()->setAutoFillBackground(false);
}

QSize FeedbackMessageEditor::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), minimumHeight};
}

QSize FeedbackMessageEditor::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), minimumHeight};
}

} // namespace tessel
