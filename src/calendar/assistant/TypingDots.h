#pragma once

#include <QWidget>

class QParallelAnimationGroup;

namespace tessel::calendar {

// The sheet's sign that a question is running: the assistant's mark, three accent dots in a card
// capsule that pulse one after another (each from 0.3 to full opacity and back over 0.6 s, 0.2 s
// apart, for ever), and "Checking your calendar". One accessible element. The pulse starts when the
// indicator is shown.
class TypingDots : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal dot0 READ dot0 WRITE setDot0)
    Q_PROPERTY(qreal dot1 READ dot1 WRITE setDot1)
    Q_PROPERTY(qreal dot2 READ dot2 WRITE setDot2)
public:
    explicit TypingDots(QWidget *parent = nullptr);

    [[nodiscard]] qreal dot0() const { return m_dots[0]; }
    [[nodiscard]] qreal dot1() const { return m_dots[1]; }
    [[nodiscard]] qreal dot2() const { return m_dots[2]; }
    void setDot0(qreal v) { setDot(0, v); }
    void setDot1(qreal v) { setDot(1, v); }
    void setDot2(qreal v) { setDot(2, v); }
    [[nodiscard]] bool pulsing() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Capsule;
    void setDot(int i, qreal value);

    qreal m_dots[3] = {0.3, 0.3, 0.3};
    Capsule *m_capsule;
    QParallelAnimationGroup *m_pulse;
};

} // namespace tessel::calendar
