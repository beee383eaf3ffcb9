#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <optional>

namespace tessel::calendar {

// Writes one event as an iCalendar file to hand to another program: a fixed frame (VERSION 2.0,
// METHOD PUBLISH, one VEVENT), times in UTC or as dates, no time-zone component, no alarms. It is
// the program's only writer of calendar files for sharing; the event detail builds the `Event` from
// the occurrence it shows and gives the file to the share sheet, and hands an invitation it cannot
// answer itself, in its own calendar text, to the desktop's calendar application.
//
// Every file goes into one folder, "share-ics" in the program's folder of the runtime directory
// (`$XDG_RUNTIME_DIR/tessel-calendar/`, else the cache folder), mode 0700, which each call empties
// first: the folder holds the newest file only. Stateless; the caller's thread (the main thread).
class ICS
{
public:
    // One event to write.
    struct Event
    {
        QString uid; // the caller's id of this instance; filtered before use
        QString title;
        QDateTime start;
        QDateTime end; // all-day: the stored end (midnight after the last day, or a second before)
        bool allDay = false;
        std::optional<QString> location;
        std::optional<QUrl> url;
    };

    static constexpr const char *prodID = "-//Kestrano//Tessel Calendar iPhone//EN";
    static constexpr const char *folderName = "share-ics";
    static constexpr const char *untitled = "Event";
    static constexpr int uidLimit = 120;
    static constexpr int nameLimit = 60;
    static constexpr int firstLineOctets = 75;
    static constexpr int nextLineOctets = 74;

    // The whole text: every line folded and ended by CR LF. `stamp` becomes DTSTAMP; `zone` (of the
    // Gregorian calendar) gives all-day events their days.
    [[nodiscard]] static QString make(const Event &event, const QDateTime &stamp, const QTimeZone &zone);
    // Writes `make` (stamped now, in the system zone) into a fresh file of the share folder; its
    // path, or none when the folder or the file cannot be written.
    [[nodiscard]] static std::optional<QString> file(const Event &event);
    // An invitation's own calendar text, as its calendar file holds it, written into a fresh file of
    // the share folder for the desktop's calendar application to answer: kept as it is, with
    // "METHOD:REQUEST" added when the calendar names no method. Its path, or none when the text holds
    // no event or the file cannot be written.
    [[nodiscard]] static std::optional<QString> invitationFile(const QByteArray &text, const QString &title);
    // A TEXT property value escaped.
    [[nodiscard]] static QString text(const QString &value);
    // One content line folded at 75 octets, never inside a character.
    [[nodiscard]] static QString fold(const QString &line);

    // The share folder (not created).
    [[nodiscard]] static QString folder();
    // The file name of an event's title.
    [[nodiscard]] static QString fileName(const QString &title);

private:
    // Empties the share folder (made this user's alone) and writes `bytes` there as `name`.
    [[nodiscard]] static std::optional<QString> writeShared(const QByteArray &bytes, const QString &name);
    [[nodiscard]] static QString utc(const QDateTime &instant);
    [[nodiscard]] static QString day(const QDateTime &instant, const QTimeZone &zone);
    [[nodiscard]] static QString uid(const QString &raw);
};

} // namespace tessel::calendar
