#pragma once

#include "calendar/invites/RSVP.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace tessel::calendar {

class CapsuleButton;

// The bottom bar with the three answer buttons (Decline, Maybe, Accept; Accept always the filled one),
// placed by the invitation sheet and the event detail. Each tap calls `onAnswer` once with its answer;
// the bar itself changes nothing and shows no current answer. On a translucent theme fill with a
// 1-pixel `line` over its top edge. Main thread.
class RSVPBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *accessibleTitle = "Answer this invitation";

    explicit RSVPBar(std::function<void(RSVP)> onAnswer, QWidget *parent = nullptr);

    [[nodiscard]] const QList<CapsuleButton *> &buttons() const { return m_buttons; }

    // The bar's frame for other content (the sheet's link button): padded 16 at the sides, 10 above and
    // 6 below, on the same fill and top line.
    static void frame(QWidget *bar);
    static void paintFrame(QWidget *bar);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<CapsuleButton *> m_buttons;
};

} // namespace tessel::calendar
