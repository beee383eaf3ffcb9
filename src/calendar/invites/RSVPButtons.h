#pragma once

#include "calendar/invites/Invite.h"
#include "calendar/invites/RSVP.h"

#include <QList>
#include <QWidget>

namespace tessel::calendar {

class CapsuleButton;
class InviteStore;

// The three answer buttons of an invitation, Decline, Maybe and Accept from the leading edge, Accept
// filled in the accent. A tap calls the store's `answer` and nothing else; the store decides. 44 pixels
// tall in the compact form (inside a row), 50 otherwise. Main thread.
class RSVPButtons : public QWidget
{
    Q_OBJECT
public:
    static constexpr int spacing = 8;
    static constexpr int compactHeight = 44;
    static constexpr int fullHeight = 50;

    RSVPButtons(const Invite &invite, InviteStore *store, bool compact = false, QWidget *parent = nullptr);

    // The buttons in order: declined, tentative, accepted.
    [[nodiscard]] const QList<CapsuleButton *> &buttons() const { return m_buttons; }
    // The look shared with the answer bar: `accepted` filled, the others raised with a border.
    [[nodiscard]] static CapsuleButton *make(RSVP answer, int height, QWidget *parent);
    [[nodiscard]] static const QList<RSVP> &order();

private:
    QList<CapsuleButton *> m_buttons;
};

} // namespace tessel::calendar
