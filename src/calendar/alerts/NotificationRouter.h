#pragma once

#include "platform/NotificationCenter.h"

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
// The notification half answers the meeting notifications of `MeetingAlerts`: once installed on a
// notification centre it registers the two categories ("tc.meeting", and "tc.meeting.join" with the
// Join action), shows every notification as a banner, in the list and with its sound, and acts on a
// response: a non-empty "share" is marked handled (kept at once, counted as "alerts.handled", sent
// to the web service without waiting), then a click or Join opens an "https" join link, else hands
// the meeting over by its "key". The response ends when the link is opened or handed over and the
// mark is sent. Nothing in this application installs it: only the hand-over runs.
//
// The statics are read and written on the main thread only. `shared()` (also `notices()`) is the
// one object, carrying the signal; made on first use and kept for the process.
class NotificationRouter : public QObject, public NotificationDelegate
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
    static constexpr const char *joinTitle = "Join";
    static constexpr const char *openMeetingName = "tc.open.meeting";

    // The key of a planned alert whose meeting is to be opened ("<event id>|<start text>").
    static std::optional<QString> pendingOpen;
    // A meeting to be opened by its title and start.
    static std::optional<Match> pendingMatch;

    static NotificationRouter &shared();
    static NotificationRouter &notices();

    // The categories `install` registers.
    [[nodiscard]] static QList<NotificationCategory> categories();
    // Registers the categories (replacing any before) and becomes the centre's delegate.
    void install(NotificationCenter &centre = NotificationCenter::current());

    [[nodiscard]] NotificationPresentations willPresent(const NotificationRequest &request) override;
    void didReceive(const NotificationResponse &response, std::function<void()> done) override;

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
