#pragma once

#include <QWidget>

#include <functional>

namespace tessel::calendar {

class ChromeButton;

// The top bar's navigation capsule: previous, Today and next, divided by hairlines, on a card capsule.
// The arrows are labelled with the step's unit ("Previous week", "Next month"). Owned by the top bar;
// main thread.
class NavCapsule : public QWidget
{
    Q_OBJECT
public:
    NavCapsule(std::function<void()> onPrev, std::function<void()> onToday, std::function<void()> onNext,
               QWidget *parent = nullptr);

    // "day", "week", "month", "quarter" or "year".
    void setUnit(const QString &unit);
    [[nodiscard]] ChromeButton *previousButton() const { return m_prev; }
    [[nodiscard]] ChromeButton *todayButton() const { return m_today; }
    [[nodiscard]] ChromeButton *nextButton() const { return m_next; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChromeButton *m_prev;
    ChromeButton *m_today;
    ChromeButton *m_next;
};

} // namespace tessel::calendar
