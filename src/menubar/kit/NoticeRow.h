#pragma once

#include <QWidget>

#include <functional>

namespace tessel::calendar {
class Notice;
class NoticeToast;
} // namespace tessel::calendar

namespace tessel::menubar {

// A window's row for its own notice (a setting changed there that could not be saved): in the tray
// panel between its sections and the footer, in the Settings window under the page (or above it, where
// that window puts it). No height while the notice is hidden, and the toast's height with its margin
// while it shows, so the toast lies over no control and the window makes room for it instead. The
// toast is read, never focused: the keyboard's walk through the window passes it. Tells `onResized`
// when its height changed. Made by the window with it; main thread.
class NoticeRow : public QWidget
{
    Q_OBJECT
public:
    NoticeRow(calendar::Notice &notice, QWidget *parent = nullptr);

    [[nodiscard]] calendar::NoticeToast *toast() const { return m_toast; }
    std::function<void()> onResized;

private:
    // Takes the height the toast needs now.
    void fit();

    calendar::NoticeToast *m_toast = nullptr;
};

} // namespace tessel::menubar
