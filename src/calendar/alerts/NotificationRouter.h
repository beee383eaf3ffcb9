#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace tessel::calendar {

// The meeting hand-over to the calendar window: a caller stores which meeting to open, by its planned
// alert key or by its title and start, and the router posts `openMeeting` ("tc.open.meeting"); the
// calendar window's home view reads the stored value when the signal comes, when it is first shown
// and when its events change, and clears it once it has opened the meeting or given up.
//
// The notification half (categories, the Join action, answers to system notifications) belongs to the
// calendar window's meeting notification planner, which this application does not start; nothing
// here installs it. The statics are read and written on the main thread only. `notices()` is the one
// object that carries the signal, made on first use and kept for the process.
class NotificationRouter : public QObject
{
    Q_OBJECT
public:
    struct Match
    {
        QString title;
        QDateTime start;
        bool operator==(const Match &) const = default;
    };

    static constexpr const char *plain = "tc.meeting";
    static constexpr const char *withJoin = "tc.meeting.join";
    static constexpr const char *joinAction = "tc.join";
    static constexpr const char *openMeetingName = "tc.open.meeting";

    // The key of a planned alert whose meeting is to be opened ("<event id>|<start text>").
    static std::optional<QString> pendingOpen;
    // A meeting to be opened by its title and start.
    static std::optional<Match> pendingMatch;

    static NotificationRouter &notices();

    // Stores the key (replacing one not yet taken) and posts `openMeeting`.
    static void open(const QString &key);
    // Stores the title and start (replacing a pair not yet taken) and posts `openMeeting`.
    static void open(const QString &title, const QDateTime &start);

signals:
    // "tc.open.meeting": carries nothing; the receiver reads the statics.
    void openMeeting();

private:
    NotificationRouter() = default;
};

} // namespace tessel::calendar
