/*
 * Checks the origin lines of the event card by flattening each line to a string and comparing
 * whole lists, so order and number count as much as the words. Each row of the table carries a
 * function that fills in a fresh CardWorld, and the card is built only after that function has
 * run. The feed's row and the calendar's own event are filled separately, since either can supply
 * an organizer or notes. The last test instead takes one world through three states and swaps the
 * process-wide check for virtual places between them.
 */
#include "calendar/detail/EventDetailModel.h"
#include "calendar/understanding/EventKinds.h"
#include "support/CardWorld.h"
#include "support/TempHome.h"

#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::CardWorld;

// "How this got here": who added the event, who invited the user, and the further links of its notes,
// none of them a link the card already shows.
class tst_OriginLines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void lines_data();
    void lines();
    void virtualPlaceKeepsItsPageOutOfTheNotes();

private:
    // One home serves all the tests here; it is built with the test object, before initTestCase()
    // runs.
    test::TempHome m_home;
};

namespace {
QDateTime originStart()
{
    return QDateTime(QDate(2026, 3, 10), QTime(14, 0), QTimeZone("Europe/Berlin"));
}

// Each line as "symbol|text" or "symbol|text|address".
QStringList originTexts(const QList<EventDetailModel::OriginLine> &lines)
{
    QStringList out;
    for (const EventDetailModel::OriginLine &l : lines) {
        QString line = l.symbol + QLatin1Char('|') + l.text;
        // A line without an address has only two parts, so the expected strings also show which
        // lines can be opened. Full encoding gives the address one fixed spelling.
        if (l.url) line += QLatin1Char('|') + l.url->toString(QUrl::FullyEncoded);
        out.append(line);
    }
    return out;
}

// The address goes in as a mailto URL, the form in which a calendar file names a person. With an
// empty name the card has only that address to show.
Participant originPerson(const QString &name, const QString &url, bool me = false)
{
    Participant p;
    p.name = name;
    p.url = url;
    p.isCurrentUser = me;
    return p;
}

using OriginSetup = std::function<void(CardWorld &)>;
} // namespace

void tst_OriginLines::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_OriginLines::cleanup()
{
    // The replacement is static and would outlive its test. An empty function takes it away, also
    // after a failed check.
    EventKinds::setVirtualPlaceForTesting({});
}

void tst_OriginLines::lines_data()
{
    QTest::addColumn<OriginSetup>("setup");
    QTest::addColumn<QStringList>("lines");
    // Captured by value below: the setup runs in lines(), when this local variable is long gone.
    const QDateTime added(QDate(2026, 3, 4), QTime(9, 30), QTimeZone("Europe/Berlin"));

    QTest::addRow("nothing known") << OriginSetup([](CardWorld &) {}) << QStringList();
    QTest::addRow("automated creator with a date, no organizer line") << OriginSetup([added](CardWorld &w) {
        // The source's fields are, in order, who added the event, when, the page, the app's words,
        // the organization and the reason. Both the row and the event name an organizer here, yet
        // the result is the single "Added by" line.
        w.withRow().source = CloudFill::Source{QStringLiteral("Tiveris Sync"), added, {}, {}, {}, {}};
        w.withRow().organizer = QStringLiteral("bo@example.com");
        w.withEvent().organizer = originPerson(QStringLiteral("Bo"), QStringLiteral("mailto:bo@example.com"));
    }) << QStringList{QStringLiteral("sparkles|Added by Tiveris Sync on Mar 4")};
    // "ai" opens the first name and "bot" sits inside the surname. A plain search for those
    // letters would take this person for a program and choose the sparkles symbol.
    QTest::addRow("a person whose name holds ai and bot") << OriginSetup([](CardWorld &w) {
        w.withRow().source = CloudFill::Source{QStringLiteral("Aidan Abbott"), {}, {}, {}, {}, {}};
    }) << QStringList{QStringLiteral("person|Added by Aidan Abbott")};
    // Fixes the order: who, organization, reason, page. The page wins over the app's words, so
    // "Slack" does not appear. Its host is shown and linked in lower case although it was given
    // with a capital.
    QTest::addRow("a person with org, reason and source page")
        << OriginSetup([](CardWorld &w) {
               w.withRow().source = CloudFill::Source{QStringLiteral("Ann Lee"),
                                                      {},
                                                      QUrl(QStringLiteral("https://Example.com/thread/9")),
                                                      QStringLiteral("Slack"),
                                                      QStringLiteral("Acme"),
                                                      QStringLiteral("Asked for a review")};
           })
        << QStringList{QStringLiteral("person|Added by Ann Lee"), QStringLiteral("building.2|Acme"),
                       QStringLiteral("text.quote|Asked for a review"),
                       QStringLiteral("link|Source · example.com|https://example.com/thread/9")};
    // Only the words remain, without an address, as the page does not open on the web.
    QTest::addRow("a source of another scheme falls back to its words") << OriginSetup([](CardWorld &w) {
        w.withRow().source =
            CloudFill::Source{QStringLiteral("Ann Lee"), {}, QUrl(QStringLiteral("slack://channel/9")),
                              QStringLiteral("Slack"),   {}, {}};
    }) << QStringList{QStringLiteral("person|Added by Ann Lee"), QStringLiteral("text.bubble|From Slack")};
    // The mailto prefix goes whatever its case, while the address keeps its capitals.
    QTest::addRow("an invitation's organizer without a name") << OriginSetup([](CardWorld &w) {
        w.withEvent().organizer = originPerson(QString(), QStringLiteral("MAILTO:Bo@Example.com"));
    }) << QStringList{QStringLiteral("envelope|Invited by Bo@Example.com")};
    QTest::addRow("an invitation's organizer by name") << OriginSetup([](CardWorld &w) {
        w.withEvent().organizer = originPerson(QStringLiteral("Bo Smith"), QStringLiteral("mailto:bo@x.com"));
    }) << QStringList{QStringLiteral("envelope|Invited by Bo Smith")};
    // Users do not invite themselves, so the event's organizer is passed over and the feed's is
    // used. The verb changes to "Organized by", and the feed's text is shown whole, angle brackets
    // included.
    QTest::addRow("the user organizes: the feed's organizer") << OriginSetup([](CardWorld &w) {
        w.withEvent().organizer =
            originPerson(QStringLiteral("Ann"), QStringLiteral("mailto:ann@example.com"), true);
        w.withRow().organizer = QStringLiteral("Team Lead <lead@example.com>");
    }) << QStringList{QStringLiteral("envelope|Organized by Team Lead <lead@example.com>")};
    // The two differ only in case and still count as equal. A calendar that organizes its own
    // event says nothing about who is behind it.
    QTest::addRow("an organizer equal to the calendar id") << OriginSetup([](CardWorld &w) {
        w.withRow().calendarId = QStringLiteral("team@example.com");
        w.withRow().organizer = QStringLiteral("Team@Example.com");
    }) << QStringList();
    // Such an address is made up for a calendar and names no person, so no line is given.
    QTest::addRow("a shared calendar of Google Calendar") << OriginSetup([](CardWorld &w) {
        w.withRow().organizer = QStringLiteral("c_1234@group.calendar.google.com");
    }) << QStringList();
    // Links keep the order of the notes, and the third is dropped: two is the limit.
    QTest::addRow("three links give two lines")
        << OriginSetup([](CardWorld &w) {
               w.withEvent().notes = QStringLiteral(
                   "Doc https://a.example.com/1, sheet https://b.example.com/2 and https://c.example.com/3");
           })
        << QStringList{QStringLiteral("link|Link in notes · a.example.com|https://a.example.com/1"),
                       QStringLiteral("link|Link in notes · b.example.com|https://b.example.com/2")};
    // Seven links go in and one comes out. Three are shown elsewhere on the card, and the Zoom,
    // file and mail links are not taken as pages. The one left is the last of the seven, so the
    // limit of two must count links after this filtering, not before it.
    QTest::addRow("the web, call and source links are not repeated; meetings and files are none")
        << OriginSetup([](CardWorld &w) {
               w.withEvent().url = QStringLiteral("https://example.com/event");
               w.withRow().meetLink = QUrl(QStringLiteral("https://example.com/call"));
               w.withRow().source = CloudFill::Source{
                   QStringLiteral("Ann"), {}, QUrl(QStringLiteral("https://example.com/source")), {}, {}, {}};
               w.withEvent().notes = QStringLiteral(
                   "https://example.com/event https://example.com/call https://example.com/source "
                   "https://zoom.us/j/1 file:///tmp/agenda.txt mailto:bo@example.com "
                   "https://example.com/left");
           })
        << QStringList{QStringLiteral("person|Added by Ann"),
                       QStringLiteral("link|Source · example.com|https://example.com/source"),
                       QStringLiteral("link|Link in notes · example.com|https://example.com/left")};
    // Links are dropped for being shown elsewhere on the card, not for repeating within the notes.
    // This row also shows that the feed's notes are read when the event brings none.
    QTest::addRow("one link twice gives two lines")
        << OriginSetup([](CardWorld &w) {
               w.withRow().notes = QStringLiteral("See https://example.com/x, again https://example.com/x");
           })
        << QStringList{QStringLiteral("link|Link in notes · example.com|https://example.com/x"),
                       QStringLiteral("link|Link in notes · example.com|https://example.com/x")};
}

void tst_OriginLines::lines()
{
    QFETCH(OriginSetup, setup);
    QFETCH(QStringList, lines);
    CardWorld world = CardWorld::at(originStart());
    // Has to come before card(), which builds the model from what the world holds at that moment.
    setup(world);
    QCOMPARE(originTexts(world.card().originLines()), lines);
}

void tst_OriginLines::virtualPlaceKeepsItsPageOutOfTheNotes()
{
    // The same world serves all three checks, so each step adds to the state left by the one
    // before. Every call of card() makes a new model, which sees the check for virtual places then
    // in force.
    CardWorld world = CardWorld::at(originStart());
    world.occurrence.location = QStringLiteral("Online");
    world.withEvent().notes = QStringLiteral("Page https://example.com/page, more https://example.com/more");
    const QStringList both{QStringLiteral("link|Link in notes · example.com|https://example.com/page"),
                           QStringLiteral("link|Link in notes · example.com|https://example.com/more")};
    // A place that is not virtual leaves both pages among the notes.
    EventKinds::setVirtualPlaceForTesting([](const QString &) { return false; });
    QCOMPARE(originTexts(world.card().originLines()), both);
    // A virtual place without a call shows the page as its action, so the notes do not repeat it.
    EventKinds::setVirtualPlaceForTesting(
        [](const QString &place) { return place == QLatin1String("Online"); });
    // Only the first page becomes the action; the second stays a link of the notes.
    QCOMPARE(originTexts(world.card().originLines()), both.mid(1));
    // With a call link the page is no action, and shows among the notes again.
    world.withEvent().url = QStringLiteral("https://zoom.us/j/1");
    // The place still counts as virtual here. The call link alone brings the first page back, and
    // it adds no line of its own.
    QCOMPARE(originTexts(world.card().originLines()), both);
}

QTEST_GUILESS_MAIN(tst_OriginLines)
#include "tst_OriginLines.moc"
