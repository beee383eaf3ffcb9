#pragma once

#include "kits/feedback/FeedbackView.h"

#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace tessel {

class FeedbackBox;
class FeedbackIntentCard;
class FeedbackProminentButton;
class FeedbackSwitch;
class FeedbackSymbol;

// The composer's form: a header with the title and the close button, a scrolling column (the intent
// cards, the message editor with its prompt, the screenshot row, the contact field, the reward line,
// the error row) and a footer with Send and, while Send is unavailable, its hint. It shows the state
// of its `FeedbackView` and hands every edit back to it. Main thread.
class FeedbackForm : public QWidget
{
    Q_OBJECT
public:
    explicit FeedbackForm(FeedbackView *composer);

    // Shows `state`; texts the person is typing are left alone.
    void reflect(const FeedbackView::State &state);

    [[nodiscard]] QLabel *title() const { return m_title; }
    [[nodiscard]] FeedbackSymbol *closeButton() const { return m_close; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] FeedbackIntentCard *card(FeedbackIntent intent) const;
    [[nodiscard]] QPlainTextEdit *messageEditor() const { return m_editor; }
    [[nodiscard]] FeedbackBox *messageBox() const { return m_messageBox; }
    [[nodiscard]] QLabel *prompt() const { return m_prompt; }
    // None without a screenshot.
    [[nodiscard]] QWidget *screenshotRow() const { return m_screenshotRow; }
    [[nodiscard]] QLabel *thumbnail() const { return m_thumbnail; }
    [[nodiscard]] FeedbackSwitch *screenshotSwitch() const { return m_switch; }
    [[nodiscard]] QLineEdit *contactField() const { return m_contact; }
    [[nodiscard]] QWidget *rewardLine() const { return m_rewardLine; }
    [[nodiscard]] QLabel *rewardText() const { return m_rewardText; }
    [[nodiscard]] QLabel *storeCreditLink() const { return m_storeCredit; }
    [[nodiscard]] QWidget *errorRow() const { return m_errorRow; }
    [[nodiscard]] QLabel *errorText() const { return m_errorText; }
    [[nodiscard]] FeedbackProminentButton *sendButton() const { return m_send; }
    [[nodiscard]] QLabel *hint() const { return m_hint; }

    // The store-credit page behind "How it works".
    [[nodiscard]] static QString storeCreditAddress();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeMessageBox();
    QWidget *makeScreenshotRow(const QByteArray &bytes);
    QWidget *makeContactField();
    QWidget *makeRewardLine();
    QWidget *makeErrorRow();
    QWidget *makeFooter();
    void applyInk();
    void placePrompt();

    FeedbackView *m_composer;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    FeedbackSymbol *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    std::array<FeedbackIntentCard *, 3> m_cards{};
    FeedbackBox *m_messageBox = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QLabel *m_prompt = nullptr;
    QWidget *m_screenshotRow = nullptr;
    QLabel *m_thumbnail = nullptr;
    QLabel *m_screenshotTitle = nullptr;
    QLabel *m_screenshotDetail = nullptr;
    FeedbackSwitch *m_switch = nullptr;
    QLineEdit *m_contact = nullptr;
    QWidget *m_rewardLine = nullptr;
    QLabel *m_rewardText = nullptr;
    QLabel *m_storeCredit = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorText = nullptr;
    FeedbackProminentButton *m_send = nullptr;
    QLabel *m_hint = nullptr;
    std::optional<QString> m_shownError;
};

} // namespace tessel
