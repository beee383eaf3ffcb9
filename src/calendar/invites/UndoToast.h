#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsEffect;
class QLabel;

namespace tessel {
class Spring;
}

namespace tessel::calendar {

class CapsuleButton;
class InviteStore;

// The toast at the foot of the invitations panel. It follows the store: while an answer was not
// confirmed it shows the failure banner (with Dismiss, which clears the store's failure); else, while
// answers are held and the store has a note, the dark capsule with the note and Undo (which takes back
// every held answer); else nothing. It has no timer of its own: the held answers' windows are the
// store's. A form comes in from the bottom edge with a fade and leaves the same way (the platform
// spring); `form()` changes at once, the widget hides when the leaving motion ends. Main thread.
class UndoToast : public QWidget
{
    Q_OBJECT
public:
    enum class Form { none, failure, undo };
    static constexpr const char *undoTitle = "Undo";
    static constexpr const char *undoHint = "Keeps the invitation unanswered";
    static constexpr const char *dismissTitle = "Dismiss";

    explicit UndoToast(InviteStore *store, QWidget *parent = nullptr);

    [[nodiscard]] Form form() const { return m_form; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] CapsuleButton *undoButton() const { return m_undo; }
    [[nodiscard]] CapsuleButton *dismissButton() const { return m_dismiss; }

    // How far in the toast has come: 0 gone below the bottom edge and clear, 1 in place.
    [[nodiscard]] double presence() const { return m_presence; }

signals:
    // The form changed; also sent once more when a leaving toast has finished going.
    void formChanged();

private:
    void follow();
    void moveTo(double presence);

    QPointer<InviteStore> m_store;
    Form m_form = Form::none;
    double m_presence = 0.0;
    Spring *m_motion = nullptr;
    QGraphicsEffect *m_effect = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_failure = nullptr;
    CapsuleButton *m_dismiss = nullptr;
    QWidget *m_capsule = nullptr;
    QLabel *m_note = nullptr;
    CapsuleButton *m_undo = nullptr;
};

} // namespace tessel::calendar
