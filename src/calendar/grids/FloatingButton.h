#pragma once

#include <QAbstractButton>

namespace tessel::calendar {

// One of the week and day grid's two floating round buttons, 44 × 44 points and clickable over its
// whole frame: "Go to today" (today's day of the month on the now colour) or "Add an event" (a plus
// on a translucent disc edged with a hairline). Owned by the grid's floating layer; main thread.
class FloatingButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { today, add };
    static constexpr int side = 44;

    FloatingButton(Kind kind, QWidget *parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The number the today button shows: the present day of the month.
    [[nodiscard]] static QString todayText();
    [[nodiscard]] QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    Kind m_kind;
};

} // namespace tessel::calendar
