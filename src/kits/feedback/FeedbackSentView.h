#pragma once

#include "kits/feedback/FeedbackView.h"

#include <QWidget>

class QLabel;

namespace tessel {

class FeedbackCodeButton;
class FeedbackProminentButton;
class FeedbackSymbol;
class Spring;

// The composer's thank-you face, shown once the service accepted the report: the seal, "Thank you!",
// the reference code to copy, what happens next, the note when the picture did not go, and Done.
// It has no way back to the form. The seal grows in from 0.4 of its size on a spring the first time
// the face shows (at once when the desktop asks for reduced motion). Shows the state of its `FeedbackView`.
// Main thread.
class FeedbackSentView : public QWidget
{
    Q_OBJECT
public:
    explicit FeedbackSentView(FeedbackView *composer);

    void reflect(const FeedbackView::State &state);

    [[nodiscard]] FeedbackSymbol *closeButton() const { return m_close; }
    [[nodiscard]] FeedbackSymbol *seal() const { return m_seal; }
    [[nodiscard]] QLabel *thanks() const { return m_thanks; }
    [[nodiscard]] QLabel *received() const { return m_received; }
    [[nodiscard]] FeedbackCodeButton *codeButton() const { return m_code; }
    [[nodiscard]] QLabel *nextSteps() const { return m_next; }
    // Shown only while the screenshot note is set.
    [[nodiscard]] QWidget *noteRow() const { return m_noteRow; }
    [[nodiscard]] QLabel *noteText() const { return m_noteText; }
    [[nodiscard]] FeedbackProminentButton *doneButton() const { return m_done; }

private:
    FeedbackView *m_composer;
    FeedbackSymbol *m_close = nullptr;
    FeedbackSymbol *m_seal = nullptr;
    QLabel *m_thanks = nullptr;
    QLabel *m_received = nullptr;
    FeedbackCodeButton *m_code = nullptr;
    QLabel *m_next = nullptr;
    QWidget *m_noteRow = nullptr;
    QLabel *m_noteText = nullptr;
    FeedbackProminentButton *m_done = nullptr;
    Spring *m_sealSpring = nullptr;
    bool m_sealStarted = false;
};

} // namespace tessel
