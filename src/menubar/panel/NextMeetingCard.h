#pragma once

#include "menubar/feed/DayEvent.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace tessel::menubar {

class PressStyle;

// The month layout's card of the next meeting: "NEXT" or "NOW" with the time span and the meeting
// service (or calendar), the title, a countdown in minutes and hours, and a Join button when the
// meeting has a link. Made by the panel and refreshed in place with the panel's time (`refresh`).
class NextMeetingCard : public QWidget
{
    Q_OBJECT
public:
    NextMeetingCard(const DayEvent &e, const QDateTime &now, std::function<void()> close,
                    QWidget *parent = nullptr);

    // Another meeting or time; the Join button stays while there is a link, so a held press clicks.
    void refresh(const DayEvent &e, const QDateTime &now);

    // "9:00 AM to 9:30 AM · Video call": fixed 12-hour times, then the link's name or the calendar.
    [[nodiscard]] static QString span(const DayEvent &e);
    // Whole minutes to the start, rounded up; zero or less once it began.
    [[nodiscard]] static qint64 minutesUntil(const DayEvent &e, const QDateTime &now);
    [[nodiscard]] static bool isLive(const DayEvent &e, const QDateTime &now) { return e.start <= now; }
    // "In 1 min" (0 and 1 alike), "In 1 hr 5 min", "In 2 hr".
    [[nodiscard]] static QString startsIn(qint64 minutes);
    // "Under way · 25 min left", else `startsIn` the minutes to the start.
    [[nodiscard]] static QString countdown(const DayEvent &e, const QDateTime &now);
    // The countdown takes the `now` colour: live, or less than 16 minutes away.
    [[nodiscard]] static bool urgent(const DayEvent &e, const QDateTime &now);
    // The Join button's word: "Rejoin" once the meeting began when the person joined it in this run
    // (a dismissed alert is no join), else "Join".
    [[nodiscard]] static QString joinWord(const DayEvent &e, const QDateTime &now);
    // "Join on <name>" and "Join <title> on <name>".
    [[nodiscard]] static QString joinHelp(const JoinLink &link);
    [[nodiscard]] static QString joinAccessibleName(const DayEvent &e, const JoinLink &link);

    [[nodiscard]] PressStyle *joinButton() const { return m_join; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] qreal textWidth(int width) const;
    void placeJoin();
    std::function<void()> m_close;
    DayEvent m_e;
    QDateTime m_now;
    PressStyle *m_join = nullptr;
};

} // namespace tessel::menubar
