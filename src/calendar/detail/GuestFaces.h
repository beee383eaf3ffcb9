#pragma once

#include "calendar/detail/CardGuest.h"

#include <QList>
#include <QWidget>

namespace tessel::calendar {

// The first guests of an event as a row of overlapping round faces with initials, each ringed in the
// colour of the guest's answer (dashed while no reply came), and a bubble counting the others. A pure
// picture of its inputs: no state, no clicks. Owned by the card's guest row; main thread.
class GuestFaces : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal overlap = 0.16;   // of a face's diameter
    static constexpr qreal outlineGap = 1.5; // the separating outline lies this far outside a face

    // `size` is a face's diameter in points; a negative `max` draws as 0.
    explicit GuestFaces(QList<CardGuest> guests, qreal size = 30, int max = 6, QWidget *parent = nullptr);

    [[nodiscard]] const QList<CardGuest> &guests() const { return m_guests; }
    [[nodiscard]] qreal faceSize() const { return m_size; }
    [[nodiscard]] int max() const { return m_max; }
    // How many faces are drawn, and the number in the bubble (0: no bubble).
    [[nodiscard]] int faceCount() const;
    [[nodiscard]] int others() const;
    // The bubble's text ("+3"); empty without a bubble.
    [[nodiscard]] QString bubbleText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont faceFont(qreal pixels) const;

    QList<CardGuest> m_guests;
    qreal m_size;
    int m_max;
};

} // namespace tessel::calendar
