#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// The side rail's button back to today: the day of the month on a disc of the now colour, in a
// 48-point frame of which only the disc takes a tap. Owned by the rail; main thread.
class TodayButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int frame = 48;
    static constexpr int disc = 40;
    static constexpr const char *label = "Go to today";

    explicit TodayButton(QWidget *parent = nullptr);

    // The day number shown: today's, from the shared clock.
    [[nodiscard]] QString number() const;
    [[nodiscard]] QSize sizeHint() const override { return {frame, frame}; }

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tessel::calendar
