/*
 * Builds fixed card data from a state's name. The functions that take a name pass it through known
 * first, so an unlisted text gives the invitation's row, preview, title and colour alike. A caller
 * gets a day's start from base and hands it to row, which counts the event's times from it. What
 * row, preview and calendarTitle say of one state is written separately and has to be kept in
 * agreement by hand, except that the invitation's row and preview both draw on guests.
 */
#include "calendar/shots/CardFixtures.h"

#include <QTimeZone>
#include <QUrl>

namespace tessel::calendar::CardFixtures {

namespace {
// The state a text names: itself when listed, else the invitation.
QString known(const QString &state)
{
    // The match is exact and case-sensitive: "Online" is not listed and becomes "invite".
    return states().contains(state) ? state : QStringLiteral("invite");
}

// Adds elapsed seconds to t, so the hour reads as a clock time only when t is the start of a day.
// For 21:30 it adds 21 * 3600 + 30 * 60 = 77400.
QDateTime at(const QDateTime &t, int hour, int minute = 0)
{
    return t.addSecs(hour * 3600 + minute * 60);
}

// The origin's time is the caller's now, not the event's start, so the same now gives the same
// source again.
CloudFill::Source invitationSource(const QString &from, const QString &org, const QString &why,
                                   const QDateTime &now)
{
    CloudFill::Source s;
    s.by = QStringLiteral("Tiveris, from an invitation email");
    s.at = now;
    s.from = QUrl(from);
    s.org = org;
    s.why = why;
    return s;
}
} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. A name added here also needs its branches in row, preview, calendarTitle and color,
// or it falls to their last cases.
const QStringList &states()
{
    static const QStringList list{QStringLiteral("invite"), QStringLiteral("optional"),
                                  QStringLiteral("solo"),   QStringLiteral("allday"),
                                  QStringLiteral("links"),  QStringLiteral("duplicate"),
                                  QStringLiteral("online")};
    return list;
}

QDateTime base(const QDateTime &now)
{
    // The start of the day is asked for rather than midnight, because in some zones a clock change
    // skips midnight on certain dates. An invalid now makes the date invalid too and is handed
    // back as it came.
    const QDate tomorrow = now.date().addDays(1);
    const QDateTime t = tomorrow.startOfDay();
    return t.isValid() ? t : now;
}

// Seven guests are going (the organizer included), one is a maybe and three have not replied. The
// duplicate's copy in preview says "11 guests" as fixed text, so a change of the count here must
// be made there too. The organizer has to stay first, because row skips the first entry when it
// lists attendees.
QList<CardGuest> guests()
{
    using S = CardGuest::Status;
    const auto guest = [](const char *name, S status, bool organizer = false, bool me = false) {
        CardGuest g;
        g.name = QString::fromUtf8(name);
        g.status = status;
        g.organizer = organizer;
        g.me = me;
        return g;
    };
    return {guest("Test Organizer", S::going, true),
            guest("Test Guest Ana", S::going),
            guest("Test Guest Ben", S::going),
            guest("Test Guest Cleo", S::going),
            guest("Test Guest Dev", S::going),
            guest("Test Guest Eli", S::going),
            guest("Test Guest Fay", S::going),
            guest("Test Guest Gus", S::maybe),
            guest("You (TEST)", S::noReply, false, true),
            guest("Test Guest Hal", S::noReply),
            guest("Test Guest Ivy", S::noReply)};
}

// Fills one feed row by state. Fields a branch does not set keep their defaults, so a state
// without a source, link or reminder shows the card without it. The final else is the invitation,
// which known guarantees for unlisted text.
CloudFill::Row row(const QString &asked, const QDateTime &t, const QDateTime &now)
{
    const QString state = known(asked);
    CloudFill::Row r;
    r.id = QStringLiteral("test-card");
    // Default calendar for most states; the duplicate and the invitation replace it below with
    // their own.
    r.calendarId = QString::fromUtf8(testAddress);
    if (state == QLatin1String("optional")) {
        r.title = QStringLiteral("TEST Screening (OPTIONAL, NOT REGISTERED)");
        r.start = at(t, 19);
        r.end = at(t, 21, 30);
        r.calendarName = QStringLiteral("Optional");
        r.location = QStringLiteral("TEST Cinema, 9 Sample Row, Testville");
        r.source = invitationSource(QString::fromUtf8(screeningLink), QStringLiteral("TEST Film Society"),
                                    QStringLiteral("TEST: a member screening you may like"), now);
        r.notes = QStringLiteral("TEST: Doors at 6:30pm. Members and one guest.");
        r.reminders = QList<qint64>{60};
    } else if (state == QLatin1String("online")) {
        r.title = QStringLiteral("TEST Live: Sample Board Benchmarks (OPTIONAL, NOT REGISTERED)");
        r.start = at(t, 11);
        r.end = at(t, 12);
        r.calendarName = QStringLiteral("Optional");
        r.location = QStringLiteral("Online (TEST webinar)");
        // The page's address sits only inside the notes text here; neither link field of the row
        // is set.
        r.notes = QStringLiteral("TEST: Members-only webinar on sample survey results. Page: ") +
                  QString::fromUtf8(webinarLink);
        r.reminders = QList<qint64>{10};
    } else if (state == QLatin1String("solo")) {
        r.title = QStringLiteral("TEST Dentist checkup");
        r.start = at(t, 9);
        r.end = at(t, 9, 30);
        r.calendarName = QStringLiteral("TEST Home");
        r.location = QStringLiteral("TEST Dental, 12 Sample Avenue, Testville");
        r.reminders = QList<qint64>{60};
    } else if (state == QLatin1String("allday")) {
        r.title = QStringLiteral("TEST Company offsite");
        r.start = t;
        // The end is exclusive: from the start of Tuesday, 48 hours reach the start of Thursday,
        // so the event covers Tuesday and Wednesday. Across a clock change the sum would land an
        // hour off that boundary.
        r.end = t.addSecs(48 * 3600);
        r.allDay = true;
        r.calendarName = QStringLiteral("TEST Work");
        r.location = QStringLiteral("TEST Lodge, 1 Lake Sample Road");
        r.notes = QStringLiteral("TEST: Two days, bring a laptop.");
        r.transparent = true;
    } else if (state == QLatin1String("links")) {
        r.title = QStringLiteral("TEST Partner dinner and product review with the sample team");
        r.start = at(t, 19);
        r.end = at(t, 21, 30);
        r.calendarName = QStringLiteral("TEST Work");
        // The long title and address give the card text that has to wrap or be cut, and the notes
        // below carry two links within running text.
        r.location = QStringLiteral("TEST Restaurant Name, 4500 Long Sample Boulevard Northeast, Building C, "
                                    "Floor 2, Suite 210, Sampletown, GA 30000, United States");
        r.notes = QStringLiteral("TEST: Menu at ") + QString::fromUtf8(menuLink) +
                  QStringLiteral(" and the deck at ") + QString::fromUtf8(deckLink) +
                  QStringLiteral(". Parking is behind the building.");
        // Three names without the user, whose own answer is in selfResponse; preview lists the
        // same three after the user's entry, with a status for each.
        r.attendees = {QStringLiteral("Test Guest Ana"), QStringLiteral("Test Guest Ben"),
                       QStringLiteral("Test Guest Cleo")};
        r.meetLink = QUrl(QString::fromUtf8(zoomLink));
        r.htmlLink = QUrl(QString::fromUtf8(reservationLink));
        r.reminders = QList<qint64>{30, 1440};
        r.selfResponse = QStringLiteral("accepted");
    } else if (state == QLatin1String("duplicate")) {
        // Title, times and place equal the invitation's, while the calendar and reminder differ.
        // Change them together, or the two no longer read as copies of one event.
        r.title = QStringLiteral("TEST Marrowby Forum Meeting");
        r.start = at(t, 14);
        r.end = at(t, 18);
        r.calendarId = QString::fromUtf8(secondAddress);
        r.calendarName = QString::fromUtf8(secondAddress);
        r.location = QStringLiteral("TEST Clubhouse, 100 Test Street, Testville, GA 30000");
        r.reminders = QList<qint64>{10};
    } else {
        r.title = QStringLiteral("TEST Marrowby Forum Meeting");
        r.start = at(t, 14);
        r.end = at(t, 18);
        r.calendarId = QString::fromUtf8(forumAddress);
        r.calendarName = QStringLiteral("TEST Forum");
        r.location = QStringLiteral("TEST Clubhouse, 100 Test Street, Testville, GA 30000");
        r.source = invitationSource(QString::fromUtf8(inviteLink), QStringLiteral("TEST Forum Group"),
                                    QStringLiteral("TEST: invited by the forum chair"), now);
        r.organizer = QString::fromUtf8(chairAddress);
        r.notes =
            QStringLiteral("TEST: Bring the quarterly update. Agenda: ") + QString::fromUtf8(agendaLink);
        // mid(1) drops the organizer, who is named in the organizer field instead, and leaves ten
        // names, the user's own among them.
        for (const CardGuest &g : guests().mid(1))
            r.attendees << g.name;
        r.reminders = QList<qint64>{30};
        // Agrees with the user's noReply entry in guests and with canReply in preview, so the card
        // has an answer still to give.
        r.selfResponse = QStringLiteral("needsAction");
    }
    return r;
}

// Supplies what the feed row does not hold, such as each guest's status and the copy on another
// calendar. The optional, online, solo and all-day states match no branch and return a default
// preview.
EventCardPreview preview(const QString &asked)
{
    const QString state = known(asked);
    EventCardPreview p;
    if (state == QLatin1String("invite")) {
        p.guests = guests();
        p.organizer = QStringLiteral("Test Organizer");
        p.account = QString::fromUtf8(forumAddress);
        p.canReply = true;
    } else if (state == QLatin1String("links")) {
        using S = CardGuest::Status;
        const auto guest = [](const char *name, S status, bool me = false) {
            CardGuest g;
            g.name = QString::fromUtf8(name);
            g.status = status;
            // One flag sets both, since in this state the user is the event's organizer.
            g.organizer = me;
            g.me = me;
            return g;
        };
        p.guests = {guest("You (TEST)", S::going, true), guest("Test Guest Ana", S::going),
                    guest("Test Guest Ben", S::maybe), guest("Test Guest Cleo", S::noReply)};
    } else if (state == QLatin1String("duplicate")) {
        // Points from the duplicate back to the invitation: the copy's calendar is the forum's
        // address, the same one row gives the invitation.
        CardCopy copy;
        copy.id = QStringLiteral("test-copy");
        copy.calendar = QString::fromUtf8(forumAddress);
        copy.detail = QStringLiteral("invitation from Test Organizer, 11 guests, awaiting your answer");
        p.alsoOn = {copy};
    }
    return p;
}

// Returns the same text that row stores as calendarName for each state; the last line serves
// "allday" and "links".
QString calendarTitle(const QString &asked)
{
    const QString state = known(asked);
    if (state == QLatin1String("invite")) return QStringLiteral("TEST Forum");
    if (state == QLatin1String("optional") || state == QLatin1String("online"))
        return QStringLiteral("Optional");
    if (state == QLatin1String("solo")) return QStringLiteral("TEST Home");
    if (state == QLatin1String("duplicate")) return QString::fromUtf8(secondAddress);
    return QStringLiteral("TEST Work");
}

quint32 color(const QString &asked)
{
    const QString state = known(asked);
    // The duplicate shares the invitation's colour although its calendar is a different one, so
    // colour alone does not tell the two cards apart.
    if (state == QLatin1String("invite") || state == QLatin1String("duplicate")) return 0x2F6FD6;
    if (state == QLatin1String("optional") || state == QLatin1String("online")) return 0x8E5BD0;
    if (state == QLatin1String("solo")) return 0x2E9E5B;
    return 0xD9822B;
}

} // namespace tessel::calendar::CardFixtures
