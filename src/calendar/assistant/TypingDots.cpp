/*
 * Shows a row with a mark, three pulsing dots and a line of text. One animation group drives the
 * dots: it writes the properties dot0 to dot2, whose setters all go through setDot(), which stores
 * the opacity and asks the capsule to repaint. The capsule keeps no values of its own and reads
 * them back from the indicator as it paints. Showing the widget starts the group and hiding it
 * stops it, so no animation runs while it is out of sight.
 */
#include "calendar/assistant/TypingDots.h"

#include "calendar/assistant/TiverisLabel.h"
#include "calendar/assistant/TiverisMark.h"
#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace tessel::calendar {

// The capsule with the three dots, drawn from the indicator's opacities.
class TypingDots::Capsule : public QWidget
{
public:
    explicit Capsule(const TypingDots *dots, QWidget *parent) : QWidget(parent), m_dots(dots)
    {
        // Padding, three dots of 6, two gaps of 4 and padding again: 50 by 26. The fixed offsets
        // in paintEvent() rely on these numbers.
        setFixedSize(12 + 6 * 3 + 4 * 2 + 12, 10 + 6 + 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards, so that the 1 wide border lies wholly inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Theme::line().resolve(palette()), 1));
        painter.setBrush(Theme::card().resolve(palette()));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(Qt::NoPen);
        const QColor accent = Theme::accent().resolve(palette());
        const qreal values[3] = {m_dots->dot0(), m_dots->dot1(), m_dots->dot2()};
        for (int i = 0; i < 3; ++i) {
            QColor dot = accent;
            dot.setAlphaF(values[i]);
            painter.setBrush(dot);
            // Dot and gap make a step of 10, so the dots start at 12, 22 and 32, and the last ends
            // at 38, leaving 12 on the right.
            painter.drawEllipse(QRectF(12 + i * 10, 10, 6, 6));
        }
    }

private:
    const TypingDots *m_dots;
};

TypingDots::TypingDots(QWidget *parent) : QWidget(parent), m_pulse(new QParallelAnimationGroup(this))
{
    setObjectName(QStringLiteral("TypingDots"));
    setAccessibleName(QStringLiteral("Tiveris is checking your calendar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new TiverisMark(20, this), 0, Qt::AlignVCenter);
    m_capsule = new Capsule(this, this);
    row->addWidget(m_capsule, 0, Qt::AlignVCenter);
    auto *words = new TiverisLabel(QStringLiteral("Checking your calendar"),
                                   Theme::font(Theme::TextStyle::footnote), Theme::muted(), this);
    row->addWidget(words, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // These must match the Q_PROPERTY names, since the animations find the setters by name at run
    // time.
    const QByteArray names[3] = {"dot0", "dot1", "dot2"};
    for (int i = 0; i < 3; ++i) {
        auto *delayed = new QSequentialAnimationGroup(m_pulse);
        // The pause stands outside the endless loop, so it runs once and the offset lasts. Dot 2
        // waits 400 ms, rises until 1000 ms, falls until 1600 ms, then repeats every 1200 ms.
        if (i > 0) delayed->addPause(200 * i);
        auto *loop = new QSequentialAnimationGroup(delayed);
        for (bool up : {true, false}) {
            auto *half = new QPropertyAnimation(this, names[i], loop);
            half->setDuration(600);
            half->setEasingCurve(QEasingCurve::InOutSine);
            half->setStartValue(up ? 0.3 : 1.0);
            half->setEndValue(up ? 1.0 : 0.3);
            loop->addAnimation(half);
        }
        loop->setLoopCount(-1);
        delayed->addAnimation(loop);
        m_pulse->addAnimation(delayed);
    }
}

bool TypingDots::pulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

void TypingDots::setDot(int i, qreal value)
{
    // The index is not checked; the three property setters pass 0, 1 and 2.
    m_dots[i] = value;
    m_capsule->update();
}

void TypingDots::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event may arrive while the pulse is running; it then carries on undisturbed.
    if (!pulsing()) m_pulse->start();
}

void TypingDots::hideEvent(QHideEvent *event)
{
    m_pulse->stop();
    QWidget::hideEvent(event);
}

} // namespace tessel::calendar
