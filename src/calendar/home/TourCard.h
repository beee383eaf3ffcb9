#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace tessel::calendar {

class ChromeButton;
class Tour;

// The walkthrough's card for the open step, 380 points wide and as tall as its content: the "WHAT'S
// NEW" header with the "TODAY" badge for a change new in this build, the counter and the close button;
// the title; what the reviewer said (not on the first and last card); what changed ("HOW IT WORKS" on
// the first and last card); what to try; the two verdicts with the note field below them (not on the
// first and last card); and Back with the forward button. The note field shows from the moment "Needs
// a change" is pressed and marks the step at each keystroke; "Looks right" hides it. The draft and the
// asked-for note field belong to the open step and start afresh at each change of step. Made by the
// walkthrough's overlay, which places it; main thread.
class TourCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 380;
    static constexpr int noteMinLines = 2;
    static constexpr int noteMaxLines = 5;

    TourCard(Tour &tour, QWidget *parent = nullptr);

    // The card's height at its width for the open step.
    [[nodiscard]] int measuredHeight() const;
    [[nodiscard]] QString draft() const;
    [[nodiscard]] bool writing() const { return m_writing; }

    [[nodiscard]] QLabel *kicker() const { return m_kicker; }
    [[nodiscard]] QLabel *badge() const { return m_badge; }
    [[nodiscard]] QLabel *counter() const { return m_counter; }
    [[nodiscard]] QLabel *title() const { return m_title; }
    [[nodiscard]] QWidget *youSaidBlock() const { return m_youSaidBlock; }
    [[nodiscard]] QLabel *changedLabel() const { return m_changedLabel; }
    [[nodiscard]] QLabel *changedText() const { return m_changed; }
    [[nodiscard]] QLabel *tryText() const { return m_try; }
    [[nodiscard]] QWidget *verdictRow() const { return m_verdictRow; }
    [[nodiscard]] ChromeButton *looksRight() const { return m_looksRight; }
    [[nodiscard]] ChromeButton *needsChange() const { return m_needsChange; }
    [[nodiscard]] QPlainTextEdit *note() const { return m_note; }
    [[nodiscard]] ChromeButton *back() const { return m_back; }
    [[nodiscard]] ChromeButton *forward() const { return m_forward; }
    [[nodiscard]] ChromeButton *closeButton() const { return m_close; }

signals:
    // The content changed height.
    void heightChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A new step: the draft from its stored note, the note field put away.
    void stepChanged();
    // The texts, the buttons' states and the note field for the open step.
    void refresh();
    void restyle();
    void growNote();
    void placeClose();
    void noteEdited();

    Tour &m_tour;
    QString m_stepID;
    bool m_writing = false;
    bool m_loading = false;
    QLabel *m_kicker;
    QLabel *m_badge;
    QLabel *m_counter;
    QWidget *m_closeSlot;
    ChromeButton *m_close;
    QLabel *m_title;
    QWidget *m_youSaidBlock;
    QLabel *m_youSaidLabel;
    QLabel *m_youSaid;
    QLabel *m_changedLabel;
    QLabel *m_changed;
    QLabel *m_hand;
    QLabel *m_try;
    QWidget *m_verdictRow;
    ChromeButton *m_looksRight;
    ChromeButton *m_needsChange;
    QPlainTextEdit *m_note;
    ChromeButton *m_back;
    ChromeButton *m_forward;
};

} // namespace tessel::calendar
