/*
 * Checks the iCalendar text made from an event, the folding of its lines, the file names made from
 * titles and the files put into a share folder. The text tests go through icsMake(), which fixes
 * the stamp and the zone, so whole files can be compared byte for byte. One test hands the text to
 * the store's own parser and compares the event that comes out. The file tests run in a TempHome
 * and steer the folder through XDG_RUNTIME_DIR and XDG_CACHE_HOME.
 */
#include "calendar/model/CalendarRef.h"
#include "calendar/sheets/ICS.h"
#include "calendar/store/IcsSeries.h"
#include "platform/Clock.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessel;
using namespace tessel::calendar;

namespace {
QDateTime icsUtc(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone::utc());
}

// A timed event from 14:00 to 15:30 UTC on 4 March 2025, with place and link left at their
// defaults. The tests change just the part they are about.
ICS::Event icsEvent(const QString &title)
{
    ICS::Event e;
    e.uid = QStringLiteral("E1");
    e.title = title;
    e.start = icsUtc(2025, 3, 4, 14);
    e.end = icsUtc(2025, 3, 4, 15, 30);
    return e;
}

// The file's lines without their CR LF; the text must end in CR LF.
QStringList icsLines(const QString &text)
{
    // Splitting leaves one empty string after the last CR LF, which is dropped. split() gives at
    // least one part even for an empty text, so last() is valid.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString icsLineOf(const QString &text, const QString &prefix)
{
    // Unfolds first, by joining at CR LF and a space, so a long line is compared whole. The result
    // is the first line with the prefix, or an empty string if there is none, which the rows of
    // lines_data() use to say that a line is absent.
    for (const QString &line : icsLines(text.split(QStringLiteral("\r\n ")).join(QString())))
        if (line.startsWith(prefix)) return line;
    return {};
}

QString icsMake(const ICS::Event &e)
{
    // The stamp is an argument, so the text does not depend on the clock. 09:05:07 UTC becomes
    // 20250301T090507Z with its zeros kept.
    return ICS::make(e, icsUtc(2025, 3, 1, 9, 5, 7), QTimeZone("Europe/Berlin"));
}
} // namespace

class tst_ICS : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Sets the local zone of the process before the tests make local times, and tzset() has
        // the C library take it up. readsBackThroughTheStoresReader() needs it where it converts
        // an end with toLocalTime().
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void workedExampleTimed();
    void workedExampleAllDay();
    void folding_data();
    void folding();
    void lines_data();
    void lines();
    void fileNames_data();
    void fileNames();
    void readsBackThroughTheStoresReader();
    void fileKeepsOneFileAndNoLinkTarget();
    void fileFallsBackToTheCacheFolder();
};

void tst_ICS::workedExampleTimed()
{
    ICS::Event e;
    // The bar is not kept in a UID, so the two parts run together as evt-42762789600 in front of
    // the domain.
    e.uid = QStringLiteral("evt-42|762789600");
    e.title = QStringLiteral("Budget review; Q3, final");
    e.start = icsUtc(2025, 3, 4, 14);
    e.end = icsUtc(2025, 3, 4, 15, 30);
    // Spaces and the line break at the ends are trimmed, which leaves Room 4.
    e.location = QStringLiteral("  Room 4\n");
    const QString expected = QStringLiteral("BEGIN:VCALENDAR\r\n"
                                            "VERSION:2.0\r\n"
                                            "PRODID:-//Kestrano//Tessel Calendar iPhone//EN\r\n"
                                            "CALSCALE:GREGORIAN\r\n"
                                            "METHOD:PUBLISH\r\n"
                                            "BEGIN:VEVENT\r\n"
                                            "UID:evt-42762789600@calendar.kestrano.com\r\n"
                                            "DTSTAMP:20250301T090507Z\r\n"
                                            "DTSTART:20250304T140000Z\r\n"
                                            "DTEND:20250304T153000Z\r\n"
                                            "SUMMARY:Budget review\\; Q3\\, final\r\n"
                                            "LOCATION:Room 4\r\n"
                                            "END:VEVENT\r\n"
                                            "END:VCALENDAR\r\n");
    QCOMPARE(icsMake(e).toUtf8(), expected.toUtf8());
    // Escaping belongs to the text alone: the file name keeps the semicolon and the comma without
    // backslashes.
    QCOMPARE(ICS::fileName(e.title), QStringLiteral("Budget review; Q3, final.ics"));
}

void tst_ICS::workedExampleAllDay()
{
    const QTimeZone berlin("Europe/Berlin");
    ICS::Event e;
    e.uid = QStringLiteral("offsite");
    e.title = QStringLiteral("Offsite");
    e.allDay = true;
    // Midnight in Berlin is 23:00 UTC on the day before, so the dates must be read in the zone
    // passed to make(). Read in UTC they would be the 3rd and the 5th.
    e.start = QDateTime(QDate(2025, 3, 4), QTime(0, 0), berlin);
    e.end = QDateTime(QDate(2025, 3, 6), QTime(0, 0), berlin);
    e.url = QUrl(QStringLiteral("https://example.com/offsite?day=1"));
    const QString expected = QStringLiteral("BEGIN:VCALENDAR\r\n"
                                            "VERSION:2.0\r\n"
                                            "PRODID:-//Kestrano//Tessel Calendar iPhone//EN\r\n"
                                            "CALSCALE:GREGORIAN\r\n"
                                            "METHOD:PUBLISH\r\n"
                                            "BEGIN:VEVENT\r\n"
                                            "UID:offsite@calendar.kestrano.com\r\n"
                                            "DTSTAMP:20250301T090507Z\r\n"
                                            "DTSTART;VALUE=DATE:20250304\r\n"
                                            "DTEND;VALUE=DATE:20250306\r\n"
                                            "SUMMARY:Offsite\r\n"
                                            "URL:https://example.com/offsite?day=1\r\n"
                                            "END:VEVENT\r\n"
                                            "END:VCALENDAR\r\n");
    QCOMPARE(icsMake(e).toUtf8(), expected.toUtf8());
    // The end a second before midnight gives the same days.
    e.end = QDateTime(QDate(2025, 3, 5), QTime(23, 59, 59), berlin);
    // DTEND names the first day that is no longer covered, so midnight on the 6th and the last
    // second of the 5th both give 20250306.
    QCOMPARE(icsMake(e).toUtf8(), expected.toUtf8());
}

void tst_ICS::folding_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<int>>("octets"); // of each physical line, the leading space included

    QTest::addRow("75 octets stay one line") << QString(75, QLatin1Char('a')) << QList<int>{75};
    // The second line counts 2 octets: the space that marks it as a continuation, and the one
    // letter left over.
    QTest::addRow("76 octets: 75, then a space and 1") << QString(76, QLatin1Char('a')) << QList<int>{75, 2};
    // The leading space counts towards the 75, so a continuation has room for 74 octets of the
    // text: 75 + 74 + 51 = 200.
    QTest::addRow("200 octets: 75, 1 + 74, 1 + 51")
        << QString(200, QLatin1Char('a')) << QList<int>{75, 75, 52};
    // 73 ASCII octets and a 3-octet character: it does not fit before octet 75, so it moves whole.
    QTest::addRow("a multi-octet character moves whole")
        << QString(73, QLatin1Char('a')) + QStringLiteral("\u20AC") + QStringLiteral("b")
        << QList<int>{73, 1 + 3 + 1};
    // A family emoji of seven scalars joined by ZWJ: 25 octets; repeated it stays whole each time.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // 60 + 25 octets would pass 75, so the first emoji moves to the next line whole. There both
    // fit: 1 + 25 + 25 = 51.
    QTest::addRow("grapheme clusters are never split")
        << QString(60, QLatin1Char('a')) + family + family << QList<int>{60, 1 + 50};
    // One character of 81 octets: a letter with 40 combining marks of 2 octets each.
    QString heavy = QStringLiteral("e");
    for (int i = 0; i < 40; ++i)
        heavy += QChar(0x0301);
    // 81 octets fit on no line, and keeping a character whole wins over the limit. The 8 octets
    // before it end their line early, the character takes a line of 82 with its space, and the x
    // starts another.
    QTest::addRow("a character longer than a line stands alone")
        << QStringLiteral("SUMMARY:") + heavy + QStringLiteral("x") << QList<int>{8, 1 + 81, 1 + 1};
}

void tst_ICS::folding()
{
    QFETCH(QString, line);
    QFETCH(QList<int>, octets);
    const QString folded = ICS::fold(line);
    const QStringList physical = folded.split(QStringLiteral("\r\n"));
    QList<int> sizes;
    // Sizes are taken in UTF-8, not in QString units: the euro sign is one unit but three octets.
    for (const QString &p : physical)
        sizes.append(int(p.toUtf8().size()));
    QCOMPARE(sizes, octets);
    // Starts at 1, because the first physical line carries no leading space.
    for (int i = 1; i < physical.size(); ++i)
        QVERIFY(physical[i].startsWith(QLatin1Char(' ')));
    // Unfolding gives the line back.
    QCOMPARE(QString(folded).remove(QStringLiteral("\r\n ")), line);
}

void tst_ICS::lines_data()
{
    QTest::addColumn<ICS::Event>("event");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("line"); // empty: no such line

    // The title is four characters: a, a backslash, n and b. Doubling the backslash keeps a reader
    // from taking the pair for an escaped line break.
    ICS::Event e = icsEvent(QStringLiteral("a\\nb"));
    QTest::addRow("a backslash is doubled") << e << "SUMMARY:"
                                            << "SUMMARY:a\\\\nb";
    // CR LF counts as one break, and so do a lone LF and a lone CR, which makes three in all.
    e = icsEvent(QStringLiteral("one\r\ntwo\nthree\rfour"));
    QTest::addRow("line breaks become \\n") << e << "SUMMARY:"
                                            << "SUMMARY:one\\ntwo\\nthree\\nfour";
    e = icsEvent(QStringLiteral("a: \"b\""));
    QTest::addRow("colons and quotes stay") << e << "SUMMARY:"
                                            << "SUMMARY:a: \"b\"";
    e = icsEvent(QString());
    QTest::addRow("an empty title is Event") << e << "SUMMARY:"
                                             << "SUMMARY:Event";
    // The spaces are kept here, and the fallback is for an empty title. File names differ: there a
    // title that trims to nothing becomes Event.
    e = icsEvent(QStringLiteral("   "));
    QTest::addRow("a title of spaces is kept") << e << "SUMMARY:"
                                               << "SUMMARY:   ";
    e = icsEvent(QStringLiteral("x"));
    // The place is trimmed of spaces and line breaks, and when nothing is left the line is
    // omitted, not written empty.
    e.location = QStringLiteral("  \n \r\n ");
    QTest::addRow("a blank place writes no LOCATION") << e << "LOCATION"
                                                      << "";
    e.location = QString();
    QTest::addRow("an empty place writes no LOCATION") << e << "LOCATION"
                                                       << "";
    e.location = QStringLiteral(" Hall A\nDoor 3, left ");
    QTest::addRow("inner line breaks of a place stay") << e << "LOCATION"
                                                       << "LOCATION:Hall A\\nDoor 3\\, left";
    e = icsEvent(QStringLiteral("x"));
    QTest::addRow("no link, no URL") << e << "URL"
                                     << "";
    // iCalendar escapes text values, and a URL is not one, so its semicolon and comma get no
    // backslash.
    e.url = QUrl(QStringLiteral("https://meet.example.com/a;b,c"));
    QTest::addRow("a link is written raw") << e << "URL"
                                           << "URL:https://meet.example.com/a;b,c";
    e = icsEvent(QStringLiteral("x"));
    // The end would be 13:00; the start, 14:00, is written in its place, so the event never ends
    // before it begins.
    e.end = e.start.addSecs(-3600);
    QTest::addRow("an end before the start is the start") << e << "DTEND"
                                                          << "DTEND:20250304T140000Z";
    e = icsEvent(QStringLiteral("x"));
    e.allDay = true;
    e.start = QDateTime(QDate(2025, 3, 4), QTime(0, 0), QTimeZone("Europe/Berlin"));
    // As DTEND is not itself covered, an event on the 4th alone needs the 5th there. The same date
    // in both lines would cover no day.
    e.end = e.start;
    QTest::addRow("an all-day end equal to its start spans the day") << e << "DTEND"
                                                                     << "DTEND;VALUE=DATE:20250305";
    e.end = e.start.addDays(-2);
    QTest::addRow("an all-day end before its start spans the day") << e << "DTEND"
                                                                   << "DTEND;VALUE=DATE:20250305";
    e = icsEvent(QStringLiteral("x"));
    // Letters and digits are meant in the Unicode sense, so the ü and the Arabic digit stay, while
    // the bars, slash, colon, space and at sign go.
    e.uid = QStringLiteral("evt|cal/ab:c d@e-f_g.h|ü٣");
    QTest::addRow("the UID keeps letters, digits, - _ . in order")
        << e << "UID"
        << "UID:evtcalabcde-f_g.hü٣@calendar.kestrano.com";
    e.uid = QStringLiteral("|/: @");
    QTest::addRow("a UID with nothing kept is the domain") << e << "UID"
                                                           << "UID:@calendar.kestrano.com";
    // The limit applies to the part in front of the domain: 130 letters are cut to 120 and the
    // domain follows whole.
    e.uid = QString(130, QLatin1Char('u'));
    QTest::addRow("a UID keeps 120 characters")
        << e << "UID" << QStringLiteral("UID:") + QString(120, QLatin1Char('u')) + "@calendar.kestrano.com";
    e = icsEvent(QStringLiteral("x"));
    // The 999 milliseconds are cut off, not rounded up to 14:00:01.
    e.start = icsUtc(2025, 3, 4, 14, 0, 0).addMSecs(999);
    QTest::addRow("seconds are whole") << e << "DTSTART"
                                       << "DTSTART:20250304T140000Z";
}

void tst_ICS::lines()
{
    QFETCH(ICS::Event, event);
    QFETCH(QString, prefix);
    QFETCH(QString, line);
    const QString text = icsMake(event);
    QCOMPARE(icsLineOf(text, prefix), line);
    QVERIFY(text.endsWith(QStringLiteral("END:VCALENDAR\r\n")));
    // Holds for every row: times are written in UTC or as plain dates, so no zone is named, and no
    // description is passed on.
    QVERIFY(!text.contains(QStringLiteral("TZID")));
    QVERIFY(!text.contains(QStringLiteral("DESCRIPTION")));
}

void tst_ICS::fileNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addRow("path characters become spaces") << "a/b:c"
                                                   << "a b c.ics";
    // Each slash turns into a space of its own, and the two are not merged into one.
    QTest::addRow("runs give runs of spaces") << "a//b"
                                              << "a  b.ics";
    // Once the slashes are spaces, trimming leaves nothing, so the name falls back to Event.
    QTest::addRow("only slashes and spaces") << " / // "
                                             << "Event.ics";
    QTest::addRow("empty") << ""
                           << "Event.ics";
    // The line feed, the tab and the control character U+0007 each become one space.
    QTest::addRow("line breaks, tabs and controls") << "a\nb\tc\u0007d"
                                                    << "a b c d.ics";
    QTest::addRow("tabs trimmed at the ends") << "\tPlan\t"
                                              << "Plan.ics";
    QTest::addRow("letters, emoji and dots stay") << "Café 🎉 v1.2"
                                                  << "Café 🎉 v1.2.ics";
    // The 60 do not include the ending .ics, which is added after the cut.
    QTest::addRow("70 characters keep 60")
        << QString(70, QLatin1Char('x')) << QString(60, QLatin1Char('x')) + ".ics";
    // The emoji takes two UTF-16 units. The kept name has 59 + 1 = 60 characters but 61 units, so
    // a cut at 60 units would split the emoji.
    QTest::addRow("60 counts characters, not units")
        << QString(59, QLatin1Char('x')) + QStringLiteral("🎉🎉") << QString(59, QLatin1Char('x')) + "🎉.ics";
}

void tst_ICS::fileNames()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(ICS::fileName(title), name);
}

void tst_ICS::readsBackThroughTheStoresReader()
{
    // 80 letters of two octets each make the SUMMARY longer than a line, so the parser has to
    // unfold it as well as undo the escapes.
    ICS::Event e = icsEvent(QStringLiteral("Long title, with; every \\ kind of thing to escape and fold, ") +
                            QString(80, QChar(0x00E9)));
    e.location = QStringLiteral("Room 4\nsecond floor");
    e.url = QUrl(QStringLiteral("https://example.com/x"));
    const QByteArray text = icsMake(e).toUtf8();
    const IcsSeries::FileParse parsed =
        IcsSeries::parseFile(text, CalendarRef{}, QStringLiteral("x.ics"), {});
    QCOMPARE(parsed.series.size(), 1);
    const std::optional<EventRecord> r = parsed.series.first().instanceAt(e.start);
    QVERIFY(r);
    QCOMPARE(r->title, e.title);
    QCOMPARE(r->location, *e.location);
    QCOMPARE(r->url, QStringLiteral("https://example.com/x"));
    QCOMPARE(r->start, e.start);
    QCOMPARE(r->end, e.end);

    ICS::Event allDay = icsEvent(QStringLiteral("Offsite"));
    allDay.allDay = true;
    allDay.start = QDateTime(QDate(2025, 3, 4), QTime(0, 0), QTimeZone("Europe/Berlin"));
    allDay.end = QDateTime(QDate(2025, 3, 6), QTime(0, 0), QTimeZone("Europe/Berlin"));
    const IcsSeries::FileParse day =
        IcsSeries::parseFile(icsMake(allDay).toUtf8(), CalendarRef{}, QStringLiteral("y.ics"), {});
    QCOMPARE(day.series.size(), 1);
    const std::optional<EventRecord> d = day.series.first().instanceAt(allDay.start);
    QVERIFY(d);
    QVERIFY(d->isAllDay);
    QCOMPARE(d->start.date(), QDate(2025, 3, 4));
    // The file says 6 March as the first day not covered, while the record's end still lies on the
    // last covered day, the 5th in local time.
    QCOMPARE(d->end.toLocalTime().date(), QDate(2025, 3, 5));
}

void tst_ICS::fileKeepsOneFileAndNoLinkTarget()
{
    test::TempHome home;
    // Stops the clock at the moment icsMake() uses as its stamp. Without it the DTSTAMP lines
    // would differ in the comparison of the written bytes further down.
    Clock::Override clock(icsUtc(2025, 3, 1, 9, 5, 7));
    const QString share = ICS::folder();
    QVERIFY(share.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/tessel-calendar/")));

    // A "share-ics" that is a link to a folder of someone's files: the link goes, the files stay.
    const QString target = home.file(QStringLiteral("precious/keep.txt"));
    QFile keep(target);
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    keep.close();
    // Just the parent is made, so that the share folder's own name is still free for the link.
    QVERIFY(QDir().mkpath(QFileInfo(share).path()));
    QVERIFY(QFile::link(QFileInfo(target).path(), share));

    const std::optional<QString> first = ICS::file(icsEvent(QStringLiteral("Budget review")));
    QVERIFY(first);
    QCOMPARE(*first, share + QStringLiteral("/Budget review.ics"));
    QVERIFY(!QFileInfo(share).isSymLink());
    QVERIFY(QFileInfo(share).isDir());
    // The word struct is needed because stat is also the name of the function called below.
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(share).constData(), &info), 0);
    // The mask leaves the permission bits: the owner may read, write and enter, and others have no
    // access.
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QVERIFY(QFile::exists(target));

    // A link planted inside is never followed: its target stays whole.
    QVERIFY(QFile::link(target, share + QStringLiteral("/planted.ics")));
    const std::optional<QString> second = ICS::file(icsEvent(QStringLiteral("Standup")));
    QVERIFY(second);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("mine"));
    // The first call's Budget review.ics is gone, so the folder holds one shared file at a time.
    // NoSymLinks leaves links out of the listing, so this says nothing about the planted one.
    const QStringList files = QDir(share).entryList(QDir::Files | QDir::NoSymLinks);
    QCOMPARE(files, QStringList{QStringLiteral("Standup.ics")});
    QFile written(*second);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), icsMake(icsEvent(QStringLiteral("Standup"))).toUtf8());

    // A plain file in the folder's place is replaced by the folder.
    QVERIFY(QDir(share).removeRecursively());
    // With the folder removed, its name is free for a plain file.
    QFile plain(share);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(ICS::file(icsEvent(QStringLiteral("Again"))));
    QVERIFY(QFileInfo(share).isDir());
}

void tst_ICS::fileFallsBackToTheCacheFolder()
{
    test::TempHome home;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString share = ICS::folder();
    const std::optional<QString> path = ICS::file(icsEvent(QStringLiteral("Cached")));
    // Put back before the checks, because a failing QVERIFY leaves the function at once and the
    // variable would stay unset for the tests that follow.
    qputenv("XDG_RUNTIME_DIR", runtime);
    QVERIFY(share.startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/tessel-calendar/")));
    QVERIFY(path);
    QVERIFY(path->startsWith(share));

    // A folder that cannot be made gives no file.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.file(QStringLiteral("ro"))));
    // The runtime folder exists but loses its write permission in the next step, so nothing can be
    // created inside it.
    QVERIFY(QDir().mkpath(home.file(QStringLiteral("ro"))));
    QFile::setPermissions(home.file(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner);
    const std::optional<QString> refused = ICS::file(icsEvent(QStringLiteral("Nowhere")));
    // The permissions and the variable are restored before the check, which may leave the
    // function.
    QFile::setPermissions(home.file(QStringLiteral("ro")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
    // A runtime folder that is set but cannot be used gives no file, with no fall back to the
    // cache folder. Root can write despite the permission bits, so the check is skipped for it.
    if (::geteuid() != 0) QVERIFY(!refused);
}

// No widgets are used here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_ICS)
#include "tst_ICS.moc"
