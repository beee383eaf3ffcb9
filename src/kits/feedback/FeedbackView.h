#pragma once

#include "kits/feedback/FeedbackIntent.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace tessel {

class FeedbackForm;
class FeedbackSentView;

// The composer: a person picks idea, bug or praise, writes, keeps or drops the screenshot, gives an
// address and sends; once the service accepts the report, a thank-you face with its reference code
// takes the form's place for good. The state lives here; the form and the sent face show it.
//
// It sends through the hub (the picture first, then the words), remembers the contact after a
// successful send, and closes only through its host: `onClose` when the host gave one, else the
// window or sheet it sits in. A send outlives the view: closing mid-send lets it finish, and a
// successful one still remembers the contact. Main thread.
class FeedbackView : public QWidget
{
    Q_OBJECT
public:
    struct State
    {
        FeedbackIntent intent = FeedbackIntent::idea;
        QString message;
        QString contact;
        bool sending = false;
        std::optional<QString> code;
        std::optional<QString> errorText;
        std::optional<QString> screenshotNote;
        std::optional<QByteArray> screenshot;
        bool attachScreenshot = true;
        bool copiedCode = false;
        bool sealShown = false;
    };

    static constexpr int idealWidth = 460;
    static constexpr int idealHeight = 580;
    static constexpr int minimumHeight = 560;
    static constexpr int copiedMilliseconds = 1800;
    static constexpr const char *failedText = "Couldn't send. Check your connection and try again.";

    FeedbackView(FeedbackIntent intent, std::optional<QByteArray> screenshot = std::nullopt,
                 std::function<void()> onClose = {}, QWidget *parent = nullptr);

    [[nodiscard]] const State &state() const { return m_state; }
    // The message holds something besides white space and line breaks.
    [[nodiscard]] bool hasMessage() const;
    // The sentence under the thank-you, from the intent and the trimmed contact.
    [[nodiscard]] QString whatHappensNext() const;
    [[nodiscard]] static QString contactPlaceholder(FeedbackIntent intent);
    [[nodiscard]] static QString unavailableHint(FeedbackIntent intent);

    void setIntent(FeedbackIntent intent);
    void setMessage(const QString &message);
    void setContact(const QString &contact);
    void setAttachScreenshot(bool attach);
    // The Send button's action.
    void submit();
    // Puts exactly the code on the clipboard and shows the check mark for 1.8 s after this copy.
    void copyCode(const QString &code);
    // The close button and Done: the host's `onClose`, else the window or sheet closes.
    void closeComposer();

    [[nodiscard]] FeedbackForm *form() const { return m_form; }
    [[nodiscard]] FeedbackSentView *sentView() const { return m_sent; }
    // Reverts of the copied mark still waiting.
    [[nodiscard]] int pendingCopyReverts() const { return m_pendingReverts; }

    [[nodiscard]] QSize sizeHint() const override { return {idealWidth, idealHeight}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {idealWidth, minimumHeight}; }

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Escape closes the composer as its close button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    State m_state;
    std::function<void()> m_onClose;
    FeedbackForm *m_form = nullptr;
    FeedbackSentView *m_sent = nullptr;
    QStackedLayout *m_faces = nullptr;
    int m_copyWaits = 0;
    int m_pendingReverts = 0;
};

} // namespace tessel
