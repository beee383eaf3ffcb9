#pragma once

#include "calendar/detail/CardAnswer.h"

#include <QWidget>

namespace tessel::calendar {

// The user's answer at the top of an event card: a capsule with a symbol and a short text ("Awaiting
// your answer", "You said maybe"). Nothing is drawn, and no space taken, for an answer without a
// chip. Takes its ideal size; handles no clicks. Owned by the card; main thread.
class CardStatusChip : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal symbolSize = 14;
    static constexpr qreal symbolGap = 5;
    static constexpr qreal padX = 10;
    static constexpr qreal padY = 5;

    explicit CardStatusChip(CardAnswer answer, QWidget *parent = nullptr);

    [[nodiscard]] CardAnswer answer() const { return m_answer; }
    void setAnswer(CardAnswer answer);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont chipFont() const;

    CardAnswer m_answer;
};

} // namespace tessel::calendar
