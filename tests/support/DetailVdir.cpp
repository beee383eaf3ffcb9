/*
 * Writes a calendar folder of hand-made iCalendar files, one event in each, covering guests,
 * alarms, recurrence, a custom time zone and free/busy markings. The constants and
 * detailVdirShowing() supply only an event's own lines; detailVdirCalendar() wraps them into a
 * whole calendar, and install() writes the results below the given root.
 */
#include "support/DetailVdir.h"

#include "support/VdirFixture.h"

namespace tessel::test {

namespace {

// `eventLines` must end with CRLF, because END:VEVENT is appended straight after it. `extra` lands
// before the event, where a VTIMEZONE belongs.
QByteArray detailVdirCalendar(const char *eventLines, const char *extra = "")
{
    return QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Detail Fixture//EN\r\n") + extra +
           "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\n" + eventLines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Each guest has a different PARTSTAT, and Ivy has none, which iCalendar reads as NEEDS-ACTION.
// Ann's address is also the name of the account folder install() writes to.
const char *const detailVdirGuests = "UID:guests@example.com\r\n"
                                     "DTSTART;TZID=Europe/Berlin:20260305T100000\r\n"
                                     "DTEND;TZID=Europe/Berlin:20260305T110000\r\n"
                                     "SUMMARY:Guests\r\n"
                                     "ORGANIZER:mailto:bo@example.com\r\n"
                                     "ATTENDEE;CN=Ann Lee;PARTSTAT=ACCEPTED:mailto:ann.lee@example.com\r\n"
                                     "ATTENDEE;CN=Cy;PARTSTAT=DECLINED:mailto:cy@example.com\r\n"
                                     "ATTENDEE;CN=Di;PARTSTAT=TENTATIVE:mailto:di@example.com\r\n"
                                     "ATTENDEE;CN=Ed;PARTSTAT=NEEDS-ACTION:mailto:ed@example.com\r\n"
                                     "ATTENDEE;CN=Fay;PARTSTAT=DELEGATED:mailto:fay@example.com\r\n"
                                     "ATTENDEE;CN=Gil;PARTSTAT=COMPLETED:mailto:gil@example.com\r\n"
                                     "ATTENDEE;CN=Hal;PARTSTAT=IN-PROCESS:mailto:hal@example.com\r\n"
                                     "ATTENDEE;CN=Ivy:mailto:ivy@example.com\r\n";

// Berlin is at UTC+1 on this date, so the event starts at 09:00 UTC and the absolute trigger at
// 08:00 UTC falls an hour before it. The trigger related to the end fires at 10:45 local time, 45
// minutes after the start, and PT5M, having no minus sign, fires at 10:05.
const char *const detailVdirAlarms =
    "UID:alarms@example.com\r\n"
    "DTSTART;TZID=Europe/Berlin:20260306T100000\r\n"
    "DTEND;TZID=Europe/Berlin:20260306T110000\r\n"
    "SUMMARY:Alarms\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\n"
    "TRIGGER;VALUE=DATE-TIME:20260306T080000Z\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT15M\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:PT5M\r\nEND:VALARM\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P1D\r\nEND:VALARM\r\n";

// Gives 2, 16 and 30 March; the next step, 13 April, is past UNTIL. Summer time begins on 29
// March, so the last one starts at 12:00 UTC instead of 13:00, and UNTIL is 23:59:59 on 31 March
// in Berlin.
const char *const detailVdirFortnight = "UID:fortnight@example.com\r\n"
                                        "DTSTART;TZID=Europe/Berlin:20260302T140000\r\n"
                                        "DTEND;TZID=Europe/Berlin:20260302T150000\r\n"
                                        "RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=20260331T215959Z\r\n"
                                        "SUMMARY:Fortnight\r\n";

const char *const detailVdirOfficeZone = "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\n"
                                         "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
                                         "TZOFFSETFROM:+0530\r\nTZOFFSETTO:+0530\r\nTZNAME:OT\r\n"
                                         "END:STANDARD\r\nEND:VTIMEZONE\r\n";

// The TZID must match the one in detailVdirOfficeZone, which alone defines its offset: 09:00 at
// +05:30 is 03:30 UTC.
const char *const detailVdirOffice = "UID:office@example.com\r\n"
                                     "DTSTART;TZID=Office Time:20260312T090000\r\n"
                                     "DTEND;TZID=Office Time:20260312T100000\r\n"
                                     "SUMMARY:Office\r\n";

// Every event built here takes the same half hour on 10 March, so they differ only in uid, title
// and `lines`, which must bring its own line endings.
QByteArray detailVdirShowing(const char *uid, const char *title, const char *lines)
{
    return QByteArray("UID:") + uid + "\r\nDTSTART;TZID=Europe/Berlin:20260310T090000\r\n" +
           "DTEND;TZID=Europe/Berlin:20260310T093000\r\nSUMMARY:" + title + "\r\n" + lines;
}

} // namespace

bool DetailVdir::install(const QString &root)
{
    const QString dir = root + QStringLiteral("/ann.lee@example.com/details/");
    const auto file = [&](const char *name, const QByteArray &text) {
        return VdirFixture::write(dir + QLatin1String(name), text);
    };
    // `&=` still runs the write on its right after an earlier failure, so one bad file does not
    // stop the rest, yet the result stays false.
    bool ok = VdirFixture::write(dir + QStringLiteral("displayname"), "Details\n");
    ok &= file("guests.ics", detailVdirCalendar(detailVdirGuests));
    ok &= file("alarms.ics", detailVdirCalendar(detailVdirAlarms));
    ok &= file("fortnight.ics", detailVdirCalendar(detailVdirFortnight));
    ok &= file("free.ics",
               detailVdirCalendar(detailVdirShowing("free@example.com", "Free", "TRANSP:TRANSPARENT\r\n")));
    // The two properties disagree here: the busy status says tentative while TRANSP marks the time
    // as free.
    ok &= file("tentative.ics", detailVdirCalendar(detailVdirShowing(
                                    "tentative@example.com", "Tentative",
                                    "X-MICROSOFT-CDO-BUSYSTATUS:TENTATIVE\r\nTRANSP:TRANSPARENT\r\n")));
    ok &= file("away.ics", detailVdirCalendar(detailVdirShowing("away@example.com", "Away",
                                                                "X-MICROSOFT-CDO-BUSYSTATUS:OOF\r\n")));
    // The opposite clash: the busy status says free while TRANSP says the time is taken.
    ok &= file("busyfree.ics",
               detailVdirCalendar(detailVdirShowing("busyfree@example.com", "BusyFree",
                                                    "X-MICROSOFT-CDO-BUSYSTATUS:FREE\r\nTRANSP:OPAQUE\r\n")));
    ok &= file("office.ics", detailVdirCalendar(detailVdirOffice, detailVdirOfficeZone));
    return ok;
}

} // namespace tessel::test
