#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace tessel::calendar {

class CapsuleButton;
class InviteStore;

// The toast at the foot of the invitations panel. It follows the store: while an answer was not
// confirmed it shows the failure banner (with Dismiss, which clears the store's failure); else, while
// answers are held and the store has a note, the dark capsule with the note and Undo (which takes back
// every held answer); else nothing. It has no timer of its own: the held answers' windows are the
// store's. Main thread.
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

signals:
    void formChanged();

private:
    void follow();

    QPointer<InviteStore> m_store;
    Form m_form = Form::none;
    QWidget *m_banner = nullptr;
    QLabel *m_failure = nullptr;
    CapsuleButton *m_dismiss = nullptr;
    QWidget *m_capsule = nullptr;
    QLabel *m_note = nullptr;
    CapsuleButton *m_undo = nullptr;
};

} // namespace tessel::calendar
