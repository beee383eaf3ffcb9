#pragma once

#include "menubar/feed/DayEvent.h"
#include "platform/Clock.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QUrl>
#include <QWidget>

class QHBoxLayout;

#include <functional>
#include <optional>

namespace tessel::menubar {

// One event of the account feed as the menu bar face lists it: a calendar-coloured bar, the title, a
// time line that counts down to the start ("In 4 min · 2 PM to 2:30 PM", "Now · …"), and a Join
// button when the event has a meeting link. Values are recomputed at each paint against the time the
// listing view gave (`setNow`, so every countdown of one view reads the same instant), else against the
// shared clock. Made and owned by the view that lists the events; main thread.
class EventRow : public QWidget
{
    Q_OBJECT
public:
    EventRow(const DayEvent &e, bool last, bool compact, bool showDay, bool showCalendar,
             std::function<void()> onOpen, QWidget *parent = nullptr);

    [[nodiscard]] const DayEvent &event() const { return m_e; }
    // Takes another state of its event (or another place in the list) in place: the buttons stay, so
    // a press held across a refresh of the list still clicks; a Join button comes or goes with the
    // link. The open action given at construction stays as it was.
    void setEvent(const DayEvent &e, bool last);
    // The time the row counts from, instead of the shared clock at each paint.
    void setNow(const QDateTime &now);
    [[nodiscard]] QDateTime now() const { return m_now.value_or(Clock::now()); }
    [[nodiscard]] bool isNow() const { return isNow(m_e, now()); }
    [[nodiscard]] bool soon() const { return soon(m_e, now()); }
    [[nodiscard]] QString timeLine() const { return timeLine(m_e, m_showDay, m_showCalendar, now()); }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString accessibleLabel() const;
    [[nodiscard]] QString accessibleHint() const;
    [[nodiscard]] QAbstractButton *openButton() const { return m_open; }
    [[nodiscard]] QAbstractButton *joinButton() const { return m_join; }
    [[nodiscard]] bool hasDivider() const { return !m_last; }

    [[nodiscard]] static bool isNow(const DayEvent &e, const QDateTime &now);
    [[nodiscard]] static bool soon(const DayEvent &e, const QDateTime &now);
    [[nodiscard]] static QString timeLine(const DayEvent &e, bool showDay, bool showCalendar,
                                          const QDateTime &now);
    // A time as "h:mm a" with "AM"/"PM" and every ":00" removed (9 AM, 9:30 AM), in local time.
    [[nodiscard]] static QString clockText(const QDateTime &time);
    // The address a join link opens, or nothing when it must not be opened. The code that builds the
    // rows hands in the alerts' rule; without one a row opens https addresses as written.
    using JoinAddress = std::function<std::optional<QUrl>(const JoinLink &)>;
    void setJoinAddress(JoinAddress address) { m_joinAddress = std::move(address); }
    // Records "panel.join" and opens the address of the link of the meeting at `start` as `address`
    // gives it (nothing: `SafeLink`) through `JoinOpener`, which says so when nothing opens it.
    static void join(const JoinLink &link, const QDateTime &start, const JoinAddress &address = {});

    static constexpr int soonSeconds = 900;

private:
    void syncJoin();

    DayEvent m_e;
    bool m_last;
    bool m_compact;
    bool m_showDay;
    bool m_showCalendar;
    std::function<void()> m_onOpen;
    JoinAddress m_joinAddress;
    std::optional<QDateTime> m_now;
    QAbstractButton *m_open = nullptr;
    QAbstractButton *m_join = nullptr;
    QWidget *m_divider = nullptr;
    QHBoxLayout *m_line = nullptr;
};

} // namespace tessel::menubar
