#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QWidget;

namespace tessel::menubar {

// Where the Edit menu's items go: the widget the person is working in. That is the focused widget,
// or, while the menu bar holds the keyboard (a lone Alt, or an Alt+Tab the window manager kept), the
// widget it took the keyboard from. Qt clears a line edit's selection when the menu bar takes the
// keyboard; the selection is kept here and given back, so Cut and Copy still find it. An item goes up
// the parents from there to the first widget with the matching slot (a spin box or an editable combo
// box lends its line edit). Watches the application's focus changes; owned by the presence, which
// builds the menu. Main thread.
class FirstResponder : public QObject
{
    Q_OBJECT
public:
    explicit FirstResponder(QObject *parent = nullptr);
    ~FirstResponder() override;

    // Calls `slot` ("undo", "redo", "cut", "copy", "paste", "selectAll"; no arguments) on the first
    // widget of the chain that has it; false when none has. The keyboard goes back from the menu bar
    // to the widget first.
    bool send(const char *slot);
    // The widget the items act on now, or null.
    [[nodiscard]] QWidget *responder() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lend(QWidget *widget);
    void giveSelectionBack();
    [[nodiscard]] QLineEdit *lentEdit() const;

    QPointer<QWidget> m_lent;
    QString m_lentText;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
    int m_cursor = -1;
};

} // namespace tessel::menubar
