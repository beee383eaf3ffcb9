#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class ChromeButton;

// The sidebar's month header: the shown month's name with its year in `todayInk` (24 points bold,
// shrinking to 70 % before it cuts), which goes back to today; then "Previous month", "Next month" and
// a plus that starts a new event. Owned by the sidebar; main thread.
class MonthHeader : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> onTitle;
        std::function<void(int delta)> onStep;
        std::function<void()> onAdd;
    };

    explicit MonthHeader(Actions actions, QWidget *parent = nullptr);

    // Shows the month of `shown`.
    void setMonth(const QDateTime &shown);
    [[nodiscard]] QString monthText() const { return m_month; }
    [[nodiscard]] QString yearText() const { return m_year; }
    [[nodiscard]] QAbstractButton *titleButton() const { return m_title; }
    [[nodiscard]] ChromeButton *previousButton() const { return m_prev; }
    [[nodiscard]] ChromeButton *nextButton() const { return m_next; }
    [[nodiscard]] ChromeButton *addButton() const { return m_add; }

    [[nodiscard]] QSize sizeHint() const override { return {280, 34}; }

private:
    QString m_month;
    QString m_year;
    QAbstractButton *m_title;
    ChromeButton *m_prev;
    ChromeButton *m_next;
    ChromeButton *m_add;
};

} // namespace tessel::calendar
