#pragma once

#include "calendar/assistant/AskTurn.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace tessel::calendar {

class AskRoundButton;
class AskSurface;
class AskTurnView;
class StarterCard;
class TypingDots;

// The conversation with the assistant, 580 by 640 (less in a window without room for it): a header with the
// mark, "Ask AI" and a close button; a scrolling column that opens with a greeting and four starter cards,
// then holds each turn (the words asked and the assistant's card) and, while a question runs, the typing
// dots; and an input bar whose field grows from one to four lines and sends on Return. One question runs at a
// time; every answer or failure arrives as a turn. "Review and Add" and "Open" hand the turn's words or view
// to the presenter, which decides what to do. Escape, Ctrl+W and the close button call the dismiss action.
// The conversation starts empty each time the sheet is made. Main thread.
class AskAISheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 580;
    static constexpr int sheetHeight = 640;
    static constexpr int maxFieldLines = 4;
    static constexpr const char *greeting = "Hi, I'm Tiveris, your personal assistant for anything.";
    struct Starter
    {
        QString q;
        QString symbol;
        QString detail;
    };
    [[nodiscard]] static const QList<Starter> &starters();

    AskAISheet(std::function<void(const QString &)> onCreate, std::function<void(const QString &)> onNav,
               QWidget *parent = nullptr);
    void setDismiss(std::function<void()> dismiss) { m_dismiss = std::move(dismiss); }

    [[nodiscard]] const QList<AskTurn> &turns() const { return m_turns; }
    [[nodiscard]] bool asking() const { return m_asking; }
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] QPlainTextEdit *field() const { return m_field; }
    [[nodiscard]] AskRoundButton *sendButton() const { return m_send; }
    [[nodiscard]] AskRoundButton *closeButton() const { return m_close; }
    [[nodiscard]] AskSurface *fieldFrame() const { return m_fieldFrame; }
    [[nodiscard]] QList<StarterCard *> starterCards() const { return m_starters; }
    [[nodiscard]] QWidget *intro() const { return m_intro; }
    [[nodiscard]] TypingDots *typingDots() const { return m_dots; }
    [[nodiscard]] QList<AskTurnView *> turnViews() const { return m_turnViews; }
    [[nodiscard]] QScrollArea *conversation() const { return m_scroll; }
    // The field's height for a number of visible lines.
    [[nodiscard]] int fieldHeight(int lines) const;

    [[nodiscard]] QSize sizeHint() const override { return {sheetWidth, sheetHeight}; }
    // Its height is its own, whatever its text wraps to: only the conversation grows and shrinks.
    [[nodiscard]] bool hasHeightForWidth() const override { return false; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    [[nodiscard]] QWidget *makeHeader();
    [[nodiscard]] QWidget *makeIntro();
    [[nodiscard]] QWidget *makeInputBar();
    void submit(const QString &text);
    void answered(const AskTurn &turn);
    void act(const AskTurn &turn);
    void refresh();
    void fitField();
    void scrollToBottomOf(QWidget *target);
    [[nodiscard]] int scrollWanted() const;

    std::function<void(const QString &)> m_onCreate;
    std::function<void(const QString &)> m_onNav;
    std::function<void()> m_dismiss;
    QList<AskTurn> m_turns;
    bool m_asking = false;

    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_intro = nullptr;
    QList<StarterCard *> m_starters;
    QList<AskTurnView *> m_turnViews;
    TypingDots *m_dots = nullptr;
    AskSurface *m_fieldFrame = nullptr;
    QPlainTextEdit *m_field = nullptr;
    AskRoundButton *m_send = nullptr;
    AskRoundButton *m_close = nullptr;
    QVariantAnimation *m_scrollMotion = nullptr;
    QPointer<QWidget> m_scrollTarget;
    int m_scrollFrom = 0;
};

} // namespace tessel::calendar
