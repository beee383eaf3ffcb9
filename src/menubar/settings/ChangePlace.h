#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tessel::menubar {

// Which window a change of a setting came from, when a person made it: the window of the key press,
// click or wheel being handled, or of what that handling queued in turn (a menu runs its row's action
// once the menu is gone). A change made by a timer, the network or another thread comes from no
// window. A menu or popover that draws no notice itself counts as the window it opened from.
//
// Owned by `SettingsSaveNotice`; an application event filter on the main thread, from its install at
// launch to the end of the process.
class ChangePlace : public QObject
{
    Q_OBJECT
public:
    explicit ChangePlace(QObject *parent = nullptr);

    // The window where the person is acting now, when it draws a notice; null otherwise.
    [[nodiscard]] QWidget *now() const;
    // The window, `widget`'s own or one it opened from, that draws a notice; null when none does.
    [[nodiscard]] static QWidget *noticeWindow(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Forgets the input of generation `gen` once what its handling queued has run too.
    void forgetAfterQueued(quint64 gen, int turns);

    QPointer<QWidget> m_input;
    quint64 m_gen = 0;
};

} // namespace tessel::menubar
