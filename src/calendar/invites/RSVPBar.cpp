/*
 * Lays out one equally wide button per answer and passes a click to the callback given at
 * construction. The margins and the painted ground are set through functions that take any widget,
 * and the bar applies them to itself.
 */
#include "calendar/invites/RSVPBar.h"

#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/InvitePaint.h"
#include "calendar/invites/RSVPButtons.h"
#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tessel::calendar {

namespace {
// The "regular material": the ground, a little see-through, as the home view's bars.
constexpr double rsvpBarMaterialOpacity = 0.92;
} // namespace

RSVPBar::RSVPBar(std::function<void(RSVP)> onAnswer, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(RSVPButtons::spacing);
    frame(this);
    for (const RSVP answer : RSVPButtons::order()) {
        CapsuleButton *button = RSVPButtons::make(answer, RSVPButtons::fullHeight, this);
        button->setAccessibleName(answer.word());
        // Both captures are copies, since the parameter and loop variable are gone by the time of
        // a click. An empty callback is skipped, because calling it would throw.
        connect(button, &QAbstractButton::clicked, this, [onAnswer, answer] {
            if (onAnswer) onAnswer(answer);
        });
        row->addWidget(button, 1);
        m_buttons.append(button);
    }
    setAccessibleName(QString::fromLatin1(accessibleTitle));
    InvitePaint::followAppearance(this);
}

void RSVPBar::frame(QWidget *bar)
{
    // Margins belong to the layout, so it must be installed before this call; without one only the
    // size policy is set.
    if (bar->layout()) bar->layout()->setContentsMargins(16, 10, 16, 6);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RSVPBar::paintFrame(QWidget *bar)
{
    QPainter painter(bar);
    painter.fillRect(bar->rect(), InvitePaint::color(Theme::ground().withAlpha(rsvpBarMaterialOpacity)));
    // Drawn after the ground, which would otherwise tint this one-pixel top line.
    painter.fillRect(QRect(0, 0, bar->width(), 1), InvitePaint::color(Theme::line()));
}

void RSVPBar::paintEvent(QPaintEvent *)
{
    paintFrame(this);
}

} // namespace tessel::calendar
