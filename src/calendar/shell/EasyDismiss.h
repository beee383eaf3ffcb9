#pragma once

#include "calendar/shell/EasyDismissRule.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class SheetHost;

// Closes a sheet of the calendar window on Escape in it or a primary click on the window behind it,
// by `EasyDismissRule`: an application event filter, installed while the sheet shows and removed
// when it hides or goes. Escape waits while an input method composes text in the sheet (a non-empty
// preedit on its focus widget) and goes through once the text is committed. The event that closes
// the sheet is swallowed. Made by `SheetHost` for the sheets that opt in; main thread.
class EasyDismiss : public QObject
{
    Q_OBJECT
public:
    EasyDismiss(QWidget *sheet, SheetHost *host, std::function<void()> close);
    ~EasyDismiss() override;

    // The newest close action runs.
    void setClose(std::function<void()> close) { m_close = std::move(close); }
    [[nodiscard]] bool composing() const { return m_composing; }
    // The event as the rule sees it.
    [[nodiscard]] static EasyDismissRule::Event classify(const QEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(bool on);
    [[nodiscard]] EasyDismissRule::Place place(const QWidget *receiver) const;

    QPointer<QWidget> m_sheet;
    QPointer<SheetHost> m_host;
    std::function<void()> m_close;
    bool m_watching = false;
    bool m_composing = false;
};

} // namespace tessel::calendar
