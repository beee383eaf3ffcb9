/*
 * Lays out equally wide answer buttons for one invitation and passes each tap to the store with
 * that button's answer. The constructor walks `order()`, lets `make` style each button, then wires
 * it and adds it to the row. No answer is kept here, so a tap changes nothing in the row itself.
 */
#include "calendar/invites/RSVPButtons.h"

#include "calendar/invites/CapsuleButton.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/look/Theme.h"

#include <QHBoxLayout>
#include <QPointer>

namespace tessel::calendar {

RSVPButtons::RSVPButtons(const Invite &invite, InviteStore *store, bool compact, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // The guarded pointer turns null when the store is destroyed, so a later tap does nothing. The
    // invitation is captured as a copy, since the caller's reference may be gone by then.
    QPointer<InviteStore> target(store);
    for (const RSVP answer : order()) {
        CapsuleButton *button = make(answer, compact ? compactHeight : fullHeight, this);
        button->setAccessibleName(answer.word() + QLatin1Char(' ') + invite.title);
        connect(button, &QAbstractButton::clicked, this, [target, invite, answer] {
            if (target) target->answer(invite, answer);
        });
        row->addWidget(button, 1);
        m_buttons.append(button);
    }
}

CapsuleButton *RSVPButtons::make(RSVP answer, int height, QWidget *parent)
{
    CapsuleButton::Look look;
    const bool filled = answer == RSVP::accepted;
    look.fill = filled ? Theme::accent() : Theme::raised();
    look.ink = filled ? Theme::onAccent() : Theme::ink();
    if (!filled) look.border = Theme::line();
    look.minHeight = height;
    look.sidePadding = 10;
    return new CapsuleButton(answer.word(), answer.symbol(), look, parent);
}

const QList<RSVP> &RSVPButtons::order()
{
    static const QList<RSVP> answers{RSVP::declined, RSVP::tentative, RSVP::accepted};
    return answers;
}

} // namespace tessel::calendar
