#pragma once

#include "calendar/invites/Invite.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessel::calendar {

class CapsuleButton;
class InviteStore;
class RSVPBar;

// The detail sheet of one invitation: "INVITATION", the title in the display face (wrapping), the date,
// "Repeats" and the place, and at the bottom the answer bar, or the link of an invitation that cannot
// be answered here, or nothing. Answering holds the answer in the store and closes the sheet; opening
// the link leaves it open. Close, Escape and Ctrl+W close it. The presenter puts it in a window-modal
// sheet and closes that on `dismissRequested`. Main thread.
class InviteSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *caption = "INVITATION";
    static constexpr const char *closeTitle = "Close";
    static constexpr int linkHeight = 50;
    static constexpr int maxColumnWidth = 560;

    InviteSheet(const Invite &invite, InviteStore *store, QWidget *parent = nullptr);

    // The date text of rows and sheets: the full date and ", all day", or the full date, ", " and the
    // start's time in the person's 12- or 24-hour form.
    [[nodiscard]] static QString when(const Invite &invite);

    [[nodiscard]] const Invite &invite() const { return m_invite; }
    [[nodiscard]] RSVPBar *bar() const { return m_bar; }
    [[nodiscard]] CapsuleButton *linkButton() const { return m_link; }
    [[nodiscard]] QPushButton *closeButton() const { return m_close; }
    [[nodiscard]] QStringList lines() const;

    void dismiss();

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Invite m_invite;
    RSVPBar *m_bar = nullptr;
    CapsuleButton *m_link = nullptr;
    QPushButton *m_close = nullptr;
    QList<QLabel *> m_lines;
};

} // namespace tessel::calendar
