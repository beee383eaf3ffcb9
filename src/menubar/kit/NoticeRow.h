#pragma once

#include <QWidget>

#include <functional>

namespace tessel::calendar {
class Notice;
class NoticeToast;
} // namespace tessel::calendar

namespace tessel::menubar {

// The panel's row for its notice (a setting changed in the panel that could not be saved), between
// its sections and the footer: no height while the notice is hidden, and the toast's height with its
// margin while it shows, so the toast lies over no control and the panel grows by it instead. The
// toast is read, never focused: the keyboard's walk through the panel passes it. Tells `onResized`
// when its height changed. Made by the panel with it; main thread.
class PanelNoticeRow : public QWidget
{
    Q_OBJECT
public:
    PanelNoticeRow(calendar::Notice &notice, QWidget *parent = nullptr);

    [[nodiscard]] calendar::NoticeToast *toast() const { return m_toast; }
    std::function<void()> onResized;

private:
    // Takes the height the toast needs now.
    void fit();

    calendar::NoticeToast *m_toast = nullptr;
};

} // namespace tessel::menubar
