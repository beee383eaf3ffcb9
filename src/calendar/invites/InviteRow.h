#pragma once

#include "calendar/invites/Card.h"
#include "calendar/invites/Invite.h"

#include <QUrl>

#include <functional>

class QAbstractButton;
class QLabel;

namespace tessel::calendar {

class CapsuleButton;
class InviteStore;
class RSVPButtons;

// One invitation in the invitations panel: a card whose upper part (title, date, place, "Repeats")
// opens the invitation's sheet, and below it the compact answer buttons, or for an invitation that
// cannot be answered here its link ("Answer in its calendar", opened in the browser), or a 12-pixel
// gap. The row keeps no state; it leaves the list when the store no longer counts it open. Main thread.
class InviteRow : public Card
{
    Q_OBJECT
public:
    static constexpr const char *linkTitle = "Answer in its calendar";
    static constexpr const char *openHint = "Shows the invitation";
    static constexpr int linkHeight = 44;

    InviteRow(const Invite &invite, InviteStore *store, std::function<void()> onOpen,
              QWidget *parent = nullptr);

    [[nodiscard]] const Invite &invite() const { return m_invite; }
    [[nodiscard]] QAbstractButton *openButton() const { return m_open; }
    [[nodiscard]] RSVPButtons *answers() const { return m_answers; }
    [[nodiscard]] CapsuleButton *linkButton() const { return m_link; }
    // Texts of the upper part, top to bottom.
    [[nodiscard]] QStringList lines() const;

private:
    Invite m_invite;
    QAbstractButton *m_open = nullptr;
    RSVPButtons *m_answers = nullptr;
    CapsuleButton *m_link = nullptr;
    QList<QLabel *> m_lines;
};

} // namespace tessel::calendar
