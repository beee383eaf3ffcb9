#pragma once

#include "calendar/detail/CardAnswer.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

namespace tessel::calendar {

class CardStatusChip;

// The coloured block at the top of an event card: the calendar's dot and name (and account), the
// title, the time lines of the full card, and the answer chip; on the event colour at 16 % with a
// 5-point bar of it along the leading edge, in a rounded frame. Main thread.
class CardHeader : public QWidget
{
    Q_OBJECT
public:
    struct Content
    {
        QColor color;
        QString calendar;
        std::optional<QString> account;
        QString title;
        QString when;                    // full card only
        std::optional<QString> zoneNote; // full card only
        CardAnswer chip;
    };
    static constexpr int barWidth = 5;

    CardHeader(const Content &content, bool compact, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *calendarLabel() const { return m_calendar; }
    [[nodiscard]] QLabel *whenLabel() const { return m_when; }
    [[nodiscard]] CardStatusChip *chip() const { return m_chip; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_compact;
    QLabel *m_title = nullptr;
    QLabel *m_calendar = nullptr;
    QLabel *m_when = nullptr;
    CardStatusChip *m_chip = nullptr;
};

} // namespace tessel::calendar
