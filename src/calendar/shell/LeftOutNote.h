#pragma once

#include "calendar/store/CalendarStore.h"

#include <QWidget>

#include <functional>

namespace tessel::calendar {

class ChromeButton;
class ChromeText;

// The calendar window's line at its foot while calendar files are not shown whole (a file that cannot
// be read or is damaged, or one holding a repeating event or a time zone past what the calendar works
// out): a warning
// symbol, "2 calendar files are not shown whole" and a "Show Files" button (a click, Return or Space)
// that asks for the list through `onShow`. It shows itself while the store's list holds a file and
// hides when the list empties; the window gives up its height to it, so that it lies over none of the
// views. Its tooltip names the files. Owned by the calendar window; main thread.
class LeftOutNote : public QWidget
{
    Q_OBJECT
public:
    static constexpr int lineHeight = 30;
    static constexpr const char *showTitle = "Show Files";

    LeftOutNote(const CalendarStore &store, std::function<void()> onShow, QWidget *parent = nullptr);

    // "1 calendar file is not shown whole", "3 calendar files are not shown whole".
    [[nodiscard]] static QString headline(qsizetype count);
    [[nodiscard]] ChromeText *headlineText() const { return m_headline; }
    [[nodiscard]] ChromeButton *showButton() const { return m_show; }

    [[nodiscard]] QSize sizeHint() const override;

signals:
    // It showed or hid itself.
    void shownChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    const CalendarStore &m_store;
    std::function<void()> m_onShow;
    ChromeText *m_headline;
    ChromeButton *m_show;
};

} // namespace tessel::calendar
