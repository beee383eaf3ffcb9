#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace tessel::calendar {

// The keys a sheet answers wherever its focus is: Escape runs its cancel action and Return (or
// Enter) its default action, before any window shortcut takes them. A focused control that uses
// the key itself (a button's Return, a menu's Space, a notes field's Return) keeps it. An event
// filter on the sheet, owned by it; main thread.
class SheetKeys : public QObject
{
    Q_OBJECT
public:
    // Either action may be empty: that key is then left alone.
    SheetKeys(QWidget *sheet, std::function<void()> cancel, std::function<void()> confirm);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] const std::function<void()> *actionFor(const QEvent *event) const;

    QWidget *m_sheet;
    std::function<void()> m_cancel;
    std::function<void()> m_confirm;
};

} // namespace tessel::calendar
